#pragma once
// UTF-8 <-> UTF-16, the same code on every system so both programs give the same bytes. Malformed
// UTF-8 becomes U+FFFD per maximal subpart (the Unicode standard's recommended practice); an
// unpaired surrogate becomes "?".
#include <string>
#include <string_view>

namespace quorvel {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

// Well-formed UTF-8 throughout: no overlong form, surrogate, code point past U+10FFFF or cut
// sequence.
bool IsUtf8(std::string_view text);

// Whether `text` holds any unit of a surrogate pair (D800-DFFF), paired or not. Without one, the
// text is well-formed UTF-16 and needs no further check.
bool HasSurrogates(std::u16string_view text);

// A-Z made a-z, every other byte as it is: in UTF-8 no byte of a multi-byte character is ASCII
// (text_search's AsciiLower reads CP936, where a lead byte leaves the next one as it is).
std::string Utf8AsciiLower(std::string_view text);

}  // namespace quorvel
