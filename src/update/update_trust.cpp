/*
 * Decides whether an update offer is worth fetching and whether a finished download may replace
 * the program. CanAuthenticate and JudgeDownload apply the same rules through three shared
 * helpers. SignatureOffered parses the key and the signature together, OffersNewer compares the
 * versions, and NamesThisRelease matches the signed comment against the product, the platform and
 * the offered version. CanAuthenticate looks only at the offer, before anything is fetched.
 * JudgeDownload works on the digests and file head that the download produced.
 */
#include "update/update_trust.h"

#include "build_config.h"
#include "text/numbers.h"
#include "update/executable_format.h"
#include "update/minisign.h"

namespace quorvel {
namespace {

struct KeyAndSignature {
  MinisignPublicKey key;
  MinisignSignature signature;
};

// Gives nothing when either text is empty or fails to parse. CanAuthenticate then treats the offer
// as unsigned. JudgeDownload checks emptiness itself first, so a present but unparsable signature
// becomes BadSignature.
std::optional<KeyAndSignature> SignatureOffered(const UpdateOffer& offer, const Text& publicKey) {
  if (publicKey.empty() || offer.signatureFile.empty()) return std::nullopt;
  const std::optional<MinisignPublicKey> key = ParseMinisignPublicKey(publicKey);
  const std::optional<MinisignSignature> signature = ParseMinisignSignature(offer.signatureFile);
  if (!key || !signature) return std::nullopt;
  return KeyAndSignature{*key, *signature};
}

// Even an https manifest, whose version TLS vouches for, may not take the program back.
bool OffersNewer(const UpdateOffer& offer) {
  // Both versions go through TextToNumber, so they compare as numbers rather than as text, and an
  // equal version counts as not newer.
  return NumberGreater(TextToNumber(offer.version), TextToNumber(offer.currentVersion));
}

// The signed file is this program, for this system, in the version the manifest offers.
bool NamesThisRelease(const Text& trustedComment, const UpdateOffer& offer) {
  const std::optional<SignedRelease> release = ParseReleaseComment(trustedComment);
  return release && release->product == kUpdateProduct && release->platform == UpdatePlatform() &&
         release->version == offer.version;
}

}  // namespace

UpdateTrust ReleaseUpdateTrust() { return {.publicKey = QUORVEL_UPDATE_PUBLIC_KEY}; }

std::string_view UpdatePlatform() {
#if defined(_WIN64)
  return "win64";
#elif defined(_WIN32)
  return "win32";
#elif defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-arm64";
#elif defined(__linux__) && defined(__i386__)
  return "linux-i386";
#else
  return "unknown";
#endif
}

bool CanAuthenticate(const UpdateOffer& offer, const Text& publicKey) {
  if (!OffersNewer(offer)) return false;
  const std::optional<KeyAndSignature> offered = SignatureOffered(offer, publicKey);
  // A signature for another release would be refused once the file is here: no need to fetch it.
  if (offered && !NamesThisRelease(offered->signature.trustedComment, offer)) return false;
  // The checksum only counts here when it parses as SHA-256 hex. A malformed one would come back
  // as WrongChecksum after the download.
  if (offer.overHttps && ParseSha256Hex(offer.sha256)) return true;
  // Otherwise only a prehashed signature whose key id matches the compiled-in key can vouch;
  // JudgeDownload checks it against the file's BLAKE2b-512 digest.
  return offered && offered->signature.keyId == offered->key.keyId && offered->signature.prehashed;
}

UpdateVerdict JudgeDownload(const UpdateOffer& offer, const Text& publicKey,
                            const DownloadResult& result) {
  if (!result.Complete()) return UpdateVerdict::Incomplete;
  if (!OffersNewer(offer)) return UpdateVerdict::NotNewer;
  bool authenticated = false;
  if (!offer.sha256.empty()) {
    const std::optional<Sha256Digest> expected = ParseSha256Hex(offer.sha256);
    if (!expected || *expected != result.digests.sha256) return UpdateVerdict::WrongChecksum;
    // A matching checksum authenticates only over https. Over plain http it must still match, but
    // a signature has to vouch as well.
    authenticated = offer.overHttps;
  }
  if (!publicKey.empty() && !offer.signatureFile.empty()) {
    const std::optional<KeyAndSignature> offered = SignatureOffered(offer, publicKey);
    if (!offered || CheckMinisign(offered->signature, offered->key, result.digests.blake2b512) !=
                        MinisignCheck::Valid) {
      return UpdateVerdict::BadSignature;
    }
    // The global signature has just vouched for the comment.
    if (!NamesThisRelease(offered->signature.trustedComment, offer)) {
      return UpdateVerdict::OtherRelease;
    }
    authenticated = true;
  }
  if (!authenticated) return UpdateVerdict::NotAuthenticated;
  if (!IsExecutableForThisSystem(result.head)) return UpdateVerdict::NotExecutable;
  return UpdateVerdict::Accepted;
}

}  // namespace quorvel
