#include "crypto/rsa_sign.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <limits>

namespace quorvel {
namespace {

constexpr int kMinRsaBits = 2048;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextFree>;

BioPtr MemoryBio(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
  return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// Refuses to prompt: an encrypted key fails instead of reading a pass phrase from a terminal.
int NoPassphrase(char* /*buffer*/, int /*size*/, int /*rwflag*/, void* /*userdata*/) { return -1; }

bool IsUsableRsa(const EVP_PKEY* key) {
  return key != nullptr && EVP_PKEY_base_id(key) == EVP_PKEY_RSA &&
         EVP_PKEY_get_bits(key) >= kMinRsaBits;
}

}  // namespace

struct RsaPrivateKey::Impl {
  KeyPtr key;
};

RsaPrivateKey::RsaPrivateKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RsaPrivateKey::~RsaPrivateKey() = default;
RsaPrivateKey::RsaPrivateKey(RsaPrivateKey&&) noexcept = default;
RsaPrivateKey& RsaPrivateKey::operator=(RsaPrivateKey&&) noexcept = default;

std::optional<RsaPrivateKey> RsaPrivateKey::FromPem(std::string_view pem) {
  const BioPtr bio = MemoryBio(pem);
  if (!bio) return std::nullopt;
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr));
  ERR_clear_error();  // the thread's error queue holds nothing of a key once this returns
  if (!IsUsableRsa(key.get())) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  impl->key = std::move(key);
  return RsaPrivateKey(std::move(impl));
}

std::optional<std::string> RsaPrivateKey::SignSha256(std::string_view message) const {
  const ContextPtr context(EVP_MD_CTX_new());
  std::size_t size = 0;
  std::optional<std::string> signature;
  if (context &&
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, impl_->key.get()) == 1 &&
      EVP_DigestSignUpdate(context.get(), message.data(), message.size()) == 1 &&
      EVP_DigestSignFinal(context.get(), nullptr, &size) == 1) {
    std::string bytes(size, '\0');
    if (EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char*>(bytes.data()), &size) ==
        1) {
      bytes.resize(size);
      signature = std::move(bytes);
    }
  }
  ERR_clear_error();
  return signature;
}

}  // namespace quorvel
