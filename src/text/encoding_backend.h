#pragma once
// What a conversion library provides below text/encoding.h and net/charset.h: one implementation
// per system (ICU on Linux, the Windows code-page functions on Windows). The callers handle pure
// ASCII themselves, so these see only texts that need a real conversion.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::encoding_backend {

// CP936 bytes to UTF-16; a byte sequence that is not CP936 becomes U+FFFD or its best match.
std::u16string Cp936ToUtf16(std::string_view text);
// UTF-16 to CP936; characters CP936 lacks become "?".
std::string Utf16ToCp936(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);
// `bytes` read as the named charset (IANA names and aliases); nothing when the name is unknown
// or the bytes cannot be converted at all.
std::optional<std::u16string> DecodeNamed(std::string_view bytes, std::string_view charset);

}  // namespace quorvel::encoding_backend
