#pragma once
// Where quorvel-push keeps its history when --db does not say: beside info.ini, as a site set up
// in the window expects, but only where this user can write; otherwise in the user's own state
// folder ($XDG_STATE_HOME/quorvel, by default ~/.local/state/quorvel; %LOCALAPPDATA%\Quorvel on
// Windows). The user comes from the environment, never from the system's user database: a static
// program cannot consult it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvel::cli {

inline constexpr const char* kHistoryFileName = "quorvel-history.db";

struct HistoryLocation {
  std::filesystem::path path;  // empty when there is no place: `error` says why
  std::string error;
};

using Environment = std::function<std::optional<std::string>(const char* name)>;

// An existing history beside info.ini or in the state folder is used where it is; else a new one
// goes beside info.ini when `configFolder` takes new files, else into the state folder.
HistoryLocation DefaultHistoryLocation(const std::filesystem::path& configFolder,
                                       const Environment& environment);

// The user's state folder for quorvel-push; empty when the environment names none.
std::filesystem::path StateFolder(const Environment& environment);

// Makes the folder of `historyFile` (only the user may enter a new one); false and `error` when it
// cannot be made.
bool MakeHistoryFolder(const std::filesystem::path& historyFile, std::string& error);

}  // namespace quorvel::cli
