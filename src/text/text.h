#pragma once
// The program's text model. A Text is a byte string in code page 936 (GBK): positions are byte
// positions, a lead byte (81-FE) and a trail byte (40-7E, 80-FE) form a two-byte character, and
// case changes touch only ASCII letters. Bytes are raw octets with their own length; they share the
// representation so that conversions are free, and the names say which meaning a value has.
#include <string>
#include <string_view>

namespace quorvel {

using Text = std::string;
using Bytes = std::string;

// Bytes become text up to the first zero byte.
inline Text TextFromBytes(std::string_view bytes) {
  return Text(bytes.substr(0, bytes.find('\0')));
}

// Length in bytes of the character that starts at `text[i]`: 2 for a lead byte followed by a
// trail byte, otherwise 1. A lead byte at the very end or before a byte that cannot trail (a
// control character, space, digit or most punctuation) is a character of its own: no search reads
// past the end, and CR LF, "/", ":", ";" and "=" always stand for themselves, even after a stray
// byte of a foreign charset. 0x80 is the single-byte euro sign.
inline std::size_t CharLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x81 || lead == 0xFF || i + 1 >= text.size()) return 1;
  const auto trail = static_cast<unsigned char>(text[i + 1]);
  return trail >= 0x40 && trail != 0x7F && trail != 0xFF ? 2 : 1;
}

}  // namespace quorvel
