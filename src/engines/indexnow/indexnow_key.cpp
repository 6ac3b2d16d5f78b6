/*
 * Draws 16 random bytes from libsodium and writes each as two lower-case hex digits, high nibble
 * first (0xA7 gives "a7"), so the key is always 32 characters.
 */
#include "engines/indexnow/indexnow_key.h"

#include <sodium.h>

#include <array>

#include "crypto/sodium.h"

namespace quorvel::cli {

std::optional<std::string> NewIndexNowKey() {
  if (!SodiumReady()) return std::nullopt;
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 0xF];
  }
  return key;
}

}  // namespace quorvel::cli
