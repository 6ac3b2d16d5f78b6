#pragma once
// RSA signatures with SHA-256 (RSASSA-PKCS1-v1_5, JWT's "RS256") on OpenSSL's libcrypto: the key
// is read and the signature made by the library, never by code of ours. Only quorvel-push links
// it (Google's service-account tokens).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

class RsaPrivateKey {
 public:
  ~RsaPrivateKey();
  RsaPrivateKey(RsaPrivateKey&&) noexcept;
  RsaPrivateKey& operator=(RsaPrivateKey&&) noexcept;
  RsaPrivateKey(const RsaPrivateKey&) = delete;
  RsaPrivateKey& operator=(const RsaPrivateKey&) = delete;

  // A PEM private key ("-----BEGIN PRIVATE KEY-----", PKCS#8, or the older RSA form) that is an
  // RSA key of at least 2048 bits; nothing for anything else. Encrypted keys are refused, never
  // asked a pass phrase for.
  static std::optional<RsaPrivateKey> FromPem(std::string_view pem);

  // The RS256 signature of `message`; nothing when the library fails.
  std::optional<std::string> SignSha256(std::string_view message) const;

 private:
  struct Impl;
  explicit RsaPrivateKey(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel
