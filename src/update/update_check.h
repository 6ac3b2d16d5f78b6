#pragma once
// The update check at start: reads the publisher's manifest and opens UpdateWindow when it names
// a newer version than the program's own.
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/runtime.h"
#include "text/text.h"

namespace quorvel {

inline constexpr std::string_view kManifestPath = "/gather/ver.html";

struct Manifest {
  Text version;  // "bb:" up to ";"
  Text address;  // "dz:" up to ";"
  Text sha256;   // "sha256:" up to ";", optional
};

// Fields by their exact-case markers, each up to the first ";" after it; absent ones are empty.
Manifest ParseManifest(std::string_view text);

// Reads the manifest at `manifestUrl`, stores its address (and checksum) in the process-wide
// values, and opens UpdateWindow modally when its version is greater than the current one.
// True when the window was opened.
bool CheckForUpdate(Runtime& runtime, AppState& state, const std::string& manifestUrl);

}  // namespace quorvel
