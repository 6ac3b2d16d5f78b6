/*
 * Reads the four manifest fields with four separate searches over the whole text, each running
 * from its marker to the next ";".
 */
#include "update/manifest.h"

#include "text/extract.h"

namespace quorvel {

Manifest ParseManifest(std::string_view text) {
  return {.version = ExtractBetween(text, "bb:", ";"),
          .address = ExtractBetween(text, "dz:", ";"),
          .sha256 = ExtractBetween(text, "sha256:", ";"),
          .signature = ExtractBetween(text, "sig:", ";")};
}

}  // namespace quorvel
