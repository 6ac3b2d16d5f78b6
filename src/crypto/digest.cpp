#include "crypto/digest.h"

#include <sodium.h>

#include "crypto/sodium.h"

namespace quorvel {

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

struct StreamDigests::State {
  crypto_hash_sha256_state sha256{};
  crypto_generichash_state blake2b{};
};

StreamDigests::StreamDigests() : state_(std::make_unique<State>()) {
  SodiumReady();
  crypto_hash_sha256_init(&state_->sha256);
  crypto_generichash_init(&state_->blake2b, nullptr, 0, crypto_generichash_BYTES_MAX);
}

StreamDigests::~StreamDigests() = default;

void StreamDigests::Add(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  crypto_hash_sha256_update(&state_->sha256, data, bytes.size());
  crypto_generichash_update(&state_->blake2b, data, bytes.size());
}

Digests StreamDigests::Finish() {
  static_assert(crypto_generichash_BYTES_MAX == std::tuple_size_v<Blake2b512Digest>);
  static_assert(crypto_hash_sha256_BYTES == std::tuple_size_v<Sha256Digest>);
  Digests digests;
  crypto_hash_sha256_final(&state_->sha256, digests.sha256.data());
  crypto_generichash_final(&state_->blake2b, digests.blake2b512.data(), digests.blake2b512.size());
  return digests;
}

Digests DigestsOf(std::string_view bytes) {
  StreamDigests stream;
  stream.Add(bytes);
  return stream.Finish();
}

Text HexText(std::span<const unsigned char> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  Text hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0x0F]);
  }
  return hex;
}

std::optional<Sha256Digest> ParseSha256Hex(std::string_view hex) {
  Sha256Digest digest{};
  if (hex.size() != digest.size() * 2) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = nibble(hex[2 * i]);
    const int low = nibble(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return digest;
}

}  // namespace quorvel
