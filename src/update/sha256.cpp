/*
 * Hashes bytes with OpenSSL's SHA-256 as lowercase hex and compares that with an expected hex
 * text, ignoring letter case.
 */
#include "update/sha256.h"

#include <openssl/evp.h>

#include "text/text_search.h"

namespace quorvel {

Text Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // On failure the result is empty, and Sha256Matches counts that as no match.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  Text hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

bool Sha256Matches(std::string_view bytes, std::string_view expected) {
  // A SHA-256 is 32 bytes, so 64 hex digits.
  if (expected.size() != 64) return false;
  for (const char c : expected) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  const Text digest = Sha256Hex(bytes);
  // The expected text is lowered so that uppercase hex matches the lowercase digits Sha256Hex
  // writes.
  return !digest.empty() && digest == AsciiLower(expected);
}

}  // namespace quorvel
