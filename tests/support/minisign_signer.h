#pragma once
// A minisign key pair made at test time with libsodium, in memory, and minisign signatures made
// with it: for the systems without the minisign program (the Windows tests). On Linux a test
// checks its signatures with the minisign program. Never a key that any build trusts.
#include <string>
#include <string_view>

#include "support/release_comment.h"

namespace quorvel::test {

class MinisignSigner {
 public:
  MinisignSigner();
  // The public key's base64 line, as QUORVEL_UPDATE_PUBLIC_KEY takes it.
  const std::string& PublicKeyLine() const { return publicKeyLine_; }
  // The whole .minisig file (the pre-hashed "ED" form) for `bytes`.
  std::string Sign(std::string_view bytes,
                   const std::string& trustedComment = ReleaseComment()) const;

 private:
  std::string publicKeyLine_;
  std::string keyId_;      // 8 bytes
  std::string secretKey_;  // libsodium's 64-byte Ed25519 secret key
};

}  // namespace quorvel::test
