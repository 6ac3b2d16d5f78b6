#pragma once
// The helps' line layout: texts of the catalogue carry no line breaks of their own for the width,
// so the same words fit in English and in Chinese; one routine lays every help paragraph, option
// and list item out in lines of at most kHelpWidth terminal columns.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::cli {

// Columns of a help line: an 80-column terminal wraps a line that fills it before its end.
inline constexpr std::size_t kHelpWidth = 79;

// How many columns a terminal gives UTF-8 `text`: two for a wide or fullwidth character (East
// Asian Width W or F: CJK, kana, Hangul, fullwidth forms), one for any other character and for
// each byte that is no UTF-8.
std::size_t DisplayColumns(std::string_view text);

// `text` in lines of at most `width` columns, each ending in "\n", its words starting at
// `column`. The first line starts with `head` (an option's name, a list item's code), padded to
// `column`; a head that reaches past `column` stands on a line of its own. A "\n" in `text`
// starts a new line ("\n\n" leaves an empty one). Lines break at spaces, after closing
// punctuation (，。；：）」” …), before opening punctuation (（「“ …), and between two wide
// characters unless ASCII ones came before them since the last such place, never before closing
// or after opening punctuation. So an ASCII word (an option name, an address, also one that goes
// on in Chinese: "socks5h://主机:端口") is never cut, and one wider than the line stands whole on
// a line of its own. No line ends in a space.
std::string WrapHelp(std::string_view text, std::size_t column, std::size_t width,
                     std::string_view head = {});

}  // namespace quorvel::cli
