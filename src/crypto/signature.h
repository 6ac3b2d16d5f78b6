#pragma once
// Ed25519 signature checks and strict base64, on libsodium.
#include <array>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace quorvel {

using Ed25519PublicKey = std::array<unsigned char, 32>;
using Ed25519Signature = std::array<unsigned char, 64>;

// True when `signature` is `key`'s signature of `message`. Non-canonical signatures and keys of
// small order are refused.
bool VerifyEd25519(const Ed25519Signature& signature, std::string_view message,
                   const Ed25519PublicKey& key);

// Standard base64 with its padding, nothing else (no blanks, no line breaks); nothing when the
// text is not exactly that.
std::optional<Bytes> DecodeBase64(std::string_view text);

}  // namespace quorvel
