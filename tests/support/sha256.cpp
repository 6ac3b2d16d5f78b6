/*
 * Both functions use the same DigestsOf result; a checksum that ParseSha256Hex rejects gives no
 * digest and so never matches.
 */
#include "support/sha256.h"

#include "crypto/digest.h"

namespace quorvel {

Text Sha256Hex(std::string_view bytes) { return HexText(DigestsOf(bytes).sha256); }

bool Sha256Matches(std::string_view bytes, std::string_view expected) {
  const std::optional<Sha256Digest> digest = ParseSha256Hex(expected);
  return digest && *digest == DigestsOf(bytes).sha256;
}

}  // namespace quorvel
