#pragma once
// minisign's public keys and signature files (Ed25519), read and checked without the minisign
// program. A public key is the base64 line "Ed" + key id (8 bytes) + key (32 bytes). A signature
// file has four lines: an untrusted comment, the base64 of algorithm + key id + signature, the
// trusted comment, and the base64 of a global signature over the signature and the trusted
// comment.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/digest.h"
#include "crypto/signature.h"
#include "text/text.h"

namespace quorvel {

using MinisignKeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey {
  MinisignKeyId keyId{};
  Ed25519PublicKey key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED": the signature covers the BLAKE2b-512 of the file; "Ed": the file
  MinisignKeyId keyId{};
  Ed25519Signature signature{};
  Text trustedComment;  // the third line after "trusted comment: "
  Ed25519Signature globalSignature{};
};

// The key's base64 line, as `minisign -P` takes it (blanks around it are ignored).
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view line);

// A whole signature file; lines end in LF or CR LF, the last one may lack it. Nothing when any
// part is malformed.
std::optional<MinisignSignature> ParseMinisignSignature(std::string_view file);

enum class MinisignCheck {
  Valid,
  OtherKey,           // made with another key (its key id differs)
  NotPrehashed,       // the legacy form needs the whole file at once: not accepted
  BadSignature,       // not the key's signature of this file
  BadTrustedComment,  // the global signature does not cover this signature and comment
};

// A trusted comment read as a release, "PRODUCT VERSION PLATFORM": three non-empty words, each
// separated by one space, nothing before or after. Nothing when it has another shape.
struct SignedRelease {
  std::string product;
  std::string version;
  std::string platform;
};
std::optional<SignedRelease> ParseReleaseComment(std::string_view comment);

// Checks `signature` against `key` for the file whose BLAKE2b-512 is `fileDigest`.
MinisignCheck CheckMinisign(const MinisignSignature& signature, const MinisignPublicKey& key,
                            const Blake2b512Digest& fileDigest);

}  // namespace quorvel
