#pragma once
// Texts crossing a UTF-16LE border (the Windows transport's strings): code page 936 on the text
// side, little-endian code units on the other.
#include "text/text.h"

namespace quorvel {

// The text (up to its first zero byte) as UTF-16LE code units followed by one zero code unit,
// which `dropTerminator` leaves off. An empty text gives empty bytes, without a terminator.
Bytes TextToUtf16(std::string_view text, bool dropTerminator = false);

// The UTF-16LE code units of `data` (an odd last byte is ignored) up to the first zero unit, as
// code page 936. A base character followed by combining marks becomes the precomposed character
// where one exists; characters code page 936 lacks become "?".
Text Utf16ToText(std::string_view data);

}  // namespace quorvel
