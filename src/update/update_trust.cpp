#include "update/update_trust.h"

#include "build_config.h"
#include "update/executable_format.h"
#include "update/minisign.h"

namespace quorvel {
namespace {

struct KeyAndSignature {
  MinisignPublicKey key;
  MinisignSignature signature;
};

std::optional<KeyAndSignature> SignatureOffered(const UpdateOffer& offer, const Text& publicKey) {
  if (publicKey.empty() || offer.signatureFile.empty()) return std::nullopt;
  const std::optional<MinisignPublicKey> key = ParseMinisignPublicKey(publicKey);
  const std::optional<MinisignSignature> signature = ParseMinisignSignature(offer.signatureFile);
  if (!key || !signature) return std::nullopt;
  return KeyAndSignature{*key, *signature};
}

}  // namespace

UpdateTrust ReleaseUpdateTrust() { return {.publicKey = QUORVEL_UPDATE_PUBLIC_KEY}; }

bool CanAuthenticate(const UpdateOffer& offer, const Text& publicKey) {
  if (offer.overHttps && ParseSha256Hex(offer.sha256)) return true;
  const std::optional<KeyAndSignature> offered = SignatureOffered(offer, publicKey);
  return offered && offered->signature.keyId == offered->key.keyId && offered->signature.prehashed;
}

UpdateVerdict JudgeDownload(const UpdateOffer& offer, const Text& publicKey,
                            const DownloadResult& result) {
  if (!result.Complete()) return UpdateVerdict::Incomplete;
  bool authenticated = false;
  if (!offer.sha256.empty()) {
    const std::optional<Sha256Digest> expected = ParseSha256Hex(offer.sha256);
    if (!expected || *expected != result.digests.sha256) return UpdateVerdict::WrongChecksum;
    authenticated = offer.overHttps;
  }
  if (!publicKey.empty() && !offer.signatureFile.empty()) {
    const std::optional<KeyAndSignature> offered = SignatureOffered(offer, publicKey);
    if (!offered || CheckMinisign(offered->signature, offered->key, result.digests.blake2b512) !=
                        MinisignCheck::Valid) {
      return UpdateVerdict::BadSignature;
    }
    authenticated = true;
  }
  if (!authenticated) return UpdateVerdict::NotAuthenticated;
  if (!IsExecutableForThisSystem(result.head)) return UpdateVerdict::NotExecutable;
  return UpdateVerdict::Accepted;
}

}  // namespace quorvel
