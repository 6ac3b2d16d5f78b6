#pragma once
// What a conversion library provides below text/encoding.h and net/charset.h: one implementation
// per system (ICU on Linux, the Windows code-page functions on Windows); both give the same
// results. UTF-8 is text/utf8.h, the same code everywhere. The callers handle pure ASCII
// themselves, so these see only texts that need a real conversion.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::encoding_backend {

// CP936 bytes to UTF-16. 0x80 is U+20AC and 0xFF U+F8F5 (as Windows has them); a lead byte
// without a valid trail byte becomes U+FFFD and the byte after it is read afresh.
std::u16string Cp936ToUtf16(std::string_view text);
// UTF-16 to CP936; a character CP936 lacks becomes one "?" (no best-fit look-alikes; a character
// outside the BMP is one "?", as is an unpaired surrogate). ICU drops a default-ignorable one
// (U+00AD, U+200B...) instead.
std::string Utf16ToCp936(std::u16string_view text);
// `bytes` read as the named charset (IANA names and aliases); nothing when the name is unknown
// or the bytes cannot be converted at all.
std::optional<std::u16string> DecodeNamed(std::string_view bytes, std::string_view charset);

// Folds each combining mark into the character before it when Unicode has a precomposed form
// for the pair (one UTF-16 unit), the way a composite check does; everything else is left as it
// is.
std::u16string ComposeMarks(std::u16string text);

}  // namespace quorvel::encoding_backend
