#pragma once
// The update check at start: reads the publisher's manifest and opens UpdateWindow when it names
// a newer version than the program's own.
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/runtime.h"
#include "net/http_reader.h"
#include "text/text.h"
#include "update/manifest.h"
#include "update/update_trust.h"

namespace quorvel {

inline constexpr std::string_view kManifestPath = "/gather/ver.html";

// The manifest and the signature file are a few lines each; start-up reads no more of them.
inline constexpr HttpReadLimits kUpdateTextLimits{.maxBytes = std::size_t{64} << 10};

// Reads the manifest at `manifestUrl`, stores what it says about the download in the process-wide
// values (with the signature file it names, when an update is offered and a key can check it),
// and opens UpdateWindow modally when its version is greater than the current one. True when the
// window was opened.
bool CheckForUpdate(Runtime& runtime, AppState& state, const std::string& manifestUrl,
                    const UpdateTrust& trust = {});

}  // namespace quorvel
