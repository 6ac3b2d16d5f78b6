#pragma once
// What makes a download trustworthy enough to replace the program: it arrived whole, it is an
// executable for this system, it is a newer release of this very program, and it is
// authenticated, either by a minisign signature made with the compiled-in public key or by the
// checksum of a manifest that came over verified https. Every check the manifest offers must
// pass; at least one of them must authenticate.
//
// A signature binds what the file is through its trusted comment, exactly "PRODUCT VERSION
// PLATFORM" ("quorvel 2.1 linux-x86_64"): a publisher's older release, or its other program, is
// validly signed too and must not take this program's place.
#include <optional>
#include <string>
#include <string_view>

#include "net/download.h"
#include "text/text.h"
#include "update/minisign.h"

namespace quorvel {

struct UpdateTrust {
  Text publicKey;  // minisign public key, its base64 line; empty: no signature can be checked
  // PEM certificates that https peers are checked against instead of the system's. Only tests
  // set it, for their own loopback https servers; verification itself is never switched off.
  std::string testCaPem;
};

// The program's own trust: the key of QUORVEL_UPDATE_PUBLIC_KEY and the system's certificates.
UpdateTrust ReleaseUpdateTrust();

// The product name in this program's release signatures.
inline constexpr std::string_view kUpdateProduct = "quorvel";

// This build's platform in release signatures: "linux-x86_64", "linux-arm64", "win32" …
std::string_view UpdatePlatform();

// What the update check learnt about the offered download.
struct UpdateOffer {
  Text address;            // "dz:"
  Text version;            // "bb:"
  Text currentVersion;     // the running program's version, which "bb:" must exceed
  Text sha256;             // "sha256:", may be empty
  bool overHttps = false;  // the manifest came over verified https, every redirect included
  Text signatureFile;      // the minisign file that "sig:" names, empty when there is none
};

enum class UpdateVerdict {
  Accepted,
  NotAuthenticated,  // neither a valid signature nor an https manifest's checksum vouches for it
  Incomplete,        // not a whole 2xx answer
  WrongChecksum,     // the manifest's checksum is malformed or does not match
  BadSignature,      // a signature is offered and does not hold
  NotNewer,          // "bb:" is not newer than the running version
  OtherRelease,      // signed for another product or platform, or a version other than "bb:"
  NotExecutable,     // not a program for this system
};

// False when nothing the offer carries could authenticate a download, so there is no point in
// fetching it.
bool CanAuthenticate(const UpdateOffer& offer, const Text& publicKey);

// The verdict on a finished download.
UpdateVerdict JudgeDownload(const UpdateOffer& offer, const Text& publicKey,
                            const DownloadResult& result);

}  // namespace quorvel
