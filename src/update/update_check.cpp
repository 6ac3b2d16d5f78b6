#include "update/update_check.h"

#include "net/http_reader.h"
#include "text/extract.h"
#include "text/numbers.h"

namespace quorvel {

Manifest ParseManifest(std::string_view text) {
  return {.version = ExtractBetween(text, "bb:", ";"),
          .address = ExtractBetween(text, "dz:", ";"),
          .sha256 = ExtractBetween(text, "sha256:", ";")};
}

bool CheckForUpdate(Runtime& runtime, AppState& state, const std::string& manifestUrl) {
  const Manifest manifest = ParseManifest(TextFromBytes(HttpReadUrl(manifestUrl)));
  Text current;
  state.Update([&](ProcessValues& v) {
    v.updateDownloadAddress = manifest.address;
    v.updateSha256 = manifest.sha256;
    current = v.currentVersion;
  });
  if (!NumberGreater(TextToNumber(manifest.version), TextToNumber(current))) return false;
  runtime.ShowUpdateWindow();
  return true;
}

}  // namespace quorvel
