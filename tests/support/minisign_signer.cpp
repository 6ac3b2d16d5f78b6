/*
 * Makes minisign keys and signatures in memory with libsodium. The constructor draws an Ed25519
 * key pair and a random 8-byte key id. Sign hashes the bytes, signs the hash, then signs that
 * signature together with the trusted comment. Two file-local helpers produce the base64 text and
 * the detached signatures these need.
 */
#include "support/minisign_signer.h"

#include <sodium.h>

#include <stdexcept>

namespace quorvel::test {
namespace {

std::string Base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_ENCODED_LEN counts the terminating zero, so 3 bytes give 5 and the string keeps
  // 4 characters.
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::string Ed25519(std::string_view message, const std::string& secretKey) {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(secretKey.data()));
  return signature;
}

}  // namespace

MinisignSigner::MinisignSigner() {
  // sodium_init must succeed before any key or random call below.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  std::string publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
  secretKey_.assign(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                      reinterpret_cast<unsigned char*>(secretKey_.data()));
  keyId_.assign(8, '\0');
  randombytes_buf(keyId_.data(), keyId_.size());
  publicKeyLine_ = Base64("Ed" + keyId_ + publicKey);
}

std::string MinisignSigner::Sign(std::string_view bytes, const std::string& trustedComment) const {
  std::string hash(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  // The 64-byte BLAKE2b digest of the bytes is signed, not the bytes themselves: the pre-hashed
  // form the "ED" prefix marks.
  const std::string signature = Ed25519(hash, secretKey_);
  // This second signature binds the trusted comment to the first one, so altering either of them
  // breaks it.
  const std::string global = Ed25519(signature + trustedComment, secretKey_);
  return "untrusted comment: signature from a quorvel test key\n" +
         Base64("ED" + keyId_ + signature) + "\ntrusted comment: " + trustedComment + "\n" +
         Base64(global) + "\n";
}

}  // namespace quorvel::test
