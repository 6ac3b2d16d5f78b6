#pragma once
// SHA-256 as the update manifest writes it (64 hex digits), for tests that make manifests.
#include <string_view>

#include "text/text.h"

namespace quorvel {

// 64 lower-case hex digits.
Text Sha256Hex(std::string_view bytes);

// True when `expected` is 64 hex digits (either case) equal to the digest of `bytes`. A malformed
// checksum never matches.
bool Sha256Matches(std::string_view bytes, std::string_view expected);

}  // namespace quorvel
