#pragma once
// Conversions between CP936 texts and Unicode, done only at the edges (widgets, regex engine,
// charset decoding). Characters that CP936 lacks become "?".
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace quorvel {

std::u16string Cp936ToUtf16(std::string_view text);
Text Utf16ToCp936(std::u16string_view text);
std::string Cp936ToUtf8(std::string_view text);
Text Utf8ToCp936(std::string_view utf8);
// A text from the command line or the environment: UTF-8 becomes CP936 as the logic's texts are;
// bytes that are no UTF-8 are taken as they are.
Text Cp936FromArgument(std::string_view argument);

// The first character of the UTF-8 `text` that CP936 lacks (it would become "?"), as its code
// point; nothing when every character converts.
std::optional<char32_t> FirstCharacterCp936Lacks(std::string_view text);

// "U+1F600": a code point as people name it, at least four hex digits.
std::string CodePointName(char32_t codePoint);

// A literal written in the UTF-8 source, as CP936 bytes. Every Chinese text the logic uses goes
// through here; hold the result in a function-local static where it is used often.
inline Text Gbk(std::string_view utf8) { return Utf8ToCp936(utf8); }

// Decodes `bytes` from the named charset (IANA names and aliases) into CP936. Empty when the
// charset is unknown or the bytes cannot be converted at all.
std::optional<Text> DecodeToCp936(std::string_view bytes, std::string_view charset);

// Whether `charset` (letter case ignored) names GBK or the GB2312 family (GB2312, GB_2312-80,
// x-gbk, EUC-CN, CP936 ...). Pages that declare any of them are written in GBK, so they are read
// as code page 936, as browsers read them: a strict GB2312 table would turn every GBK-only
// character into "?".
bool IsGbkFamily(std::string_view charset);

// Decodes `bytes` from the named charset (IANA names and aliases, the GBK family read as code page
// 936) into well-formed UTF-8. Malformed UTF-8 or UTF-16 becomes U+FFFD; other charsets' bad bytes
// become what the system's converter makes of them. Empty when the charset is unknown or the
// bytes cannot be converted at all.
std::optional<std::string> DecodeToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace quorvel
