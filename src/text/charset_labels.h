#pragma once
// The charset a page's label names, read as browsers read labels (the WHATWG Encoding Standard's
// label table, for the charsets the program's converters read).
#include <string_view>

namespace quorvel {

// The charset `label` names (letter case and surrounding ASCII blanks ignored), as the name
// DecodeToUtf8 takes, lower-case: "utf-8", "gbk", "big5", "shift_jis", "windows-1252",
// "utf-16le" ... The GB2312 family is "gbk"; ISO-8859-1 and US-ASCII are "windows-1252", as
// browsers read them. Empty for a label it does not know.
std::string_view CharsetOfLabel(std::string_view label);

}  // namespace quorvel
