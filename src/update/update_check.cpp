#include "update/update_check.h"

#include "text/numbers.h"

namespace quorvel {

bool CheckForUpdate(Runtime& runtime, AppState& state, const std::string& manifestUrl,
                    const UpdateTrust& trust) {
  const Manifest manifest =
      ParseManifest(TextFromBytes(HttpReadUrl(manifestUrl, kUpdateTextLimits, trust.testCaPem)));
  // The reader verifies https and never follows a redirect from it down to plain http, so a
  // manifest read from an https address came over https all the way.
  const bool overHttps = IsHttpsUrl(manifestUrl);
  Text current;
  state.Update([&](ProcessValues& v) {
    v.updateDownloadAddress = manifest.address;
    v.updateVersion = manifest.version;
    v.updateSha256 = manifest.sha256;
    v.updateOverHttps = overHttps;
    v.updateSignature.clear();
    current = v.currentVersion;
  });
  if (!NumberGreater(TextToNumber(manifest.version), TextToNumber(current))) return false;
  if (!manifest.signature.empty() && !trust.publicKey.empty()) {
    const Text signature = TextFromBytes(
        HttpReadUrl(std::string(manifest.signature), kUpdateTextLimits, trust.testCaPem));
    state.Update([&](ProcessValues& v) { v.updateSignature = signature; });
  }
  runtime.ShowUpdateWindow();
  return true;
}

}  // namespace quorvel
