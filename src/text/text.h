#pragma once
// The program's text model. A Text is a byte string in code page 936 (GBK): positions are byte
// positions, a byte of 0x80 or above starts a two-byte character, and case changes touch only
// ASCII letters. Bytes are raw octets with their own length; they share the representation so
// that conversions are free, and the names say which meaning a value has.
#include <string>
#include <string_view>

namespace quorvel {

using Text = std::string;
using Bytes = std::string;

// Bytes become text up to the first zero byte.
inline Text TextFromBytes(std::string_view bytes) {
  return Text(bytes.substr(0, bytes.find('\0')));
}

// Length in bytes of the character that starts at `text[i]`: 2 for a lead byte (0x80 or above)
// with a byte behind it, otherwise 1. A lone lead byte at the very end counts as one byte so that
// no search ever reads past the end.
inline std::size_t CharLength(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
}

}  // namespace quorvel
