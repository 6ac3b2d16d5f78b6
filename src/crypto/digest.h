#pragma once
// Digests on libsodium, also over bytes that arrive in pieces (a download): SHA-256 for the
// checksum an update manifest gives, BLAKE2b-512 for a pre-hashed minisign signature.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "text/text.h"

namespace quorvel {

using Sha256Digest = std::array<unsigned char, 32>;
using Blake2b512Digest = std::array<unsigned char, 64>;

struct Digests {
  Sha256Digest sha256{};
  Blake2b512Digest blake2b512{};
};

// Both digests of one byte stream, fed piece by piece; memory does not grow with the stream.
class StreamDigests {
 public:
  StreamDigests();
  ~StreamDigests();
  StreamDigests(const StreamDigests&) = delete;
  StreamDigests& operator=(const StreamDigests&) = delete;

  void Add(std::string_view bytes);
  // The digests of everything added; the object is spent afterwards.
  Digests Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Digests DigestsOf(std::string_view bytes);

// Lower-case hex digits.
Text HexText(std::span<const unsigned char> bytes);
// 64 hex digits, either case; nothing for anything else.
std::optional<Sha256Digest> ParseSha256Hex(std::string_view hex);

}  // namespace quorvel
