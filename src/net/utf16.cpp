/*
 * Converts code page 936 text to and from UTF-16LE bytes, writing and reading each code unit low
 * byte first.
 */
#include "net/utf16.h"

#include <string>

#include "text/encoding.h"
#include "text/encoding_backend.h"

namespace quorvel {
Bytes TextToUtf16(std::string_view text, bool dropTerminator) {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return {};
  const std::u16string wide = Cp936ToUtf16(text);
  Bytes out;
  // Two bytes per unit plus two for the terminator, so the loop never reallocates.
  out.reserve(wide.size() * 2 + 2);
  for (const char16_t unit : wide) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  if (!dropTerminator) out.append(2, '\0');
  return out;
}

Text Utf16ToText(std::string_view data) {
  std::u16string wide;
  wide.reserve(data.size() / 2);
  // Stopping at i + 1 < size skips an odd trailing byte: 5 bytes give two units.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                            static_cast<unsigned char>(data[i + 1]) << 8);
    if (unit == 0) break;
    wide.push_back(unit);
  }
  return Utf16ToCp936(encoding_backend::ComposeMarks(std::move(wide)));
}

}  // namespace quorvel
