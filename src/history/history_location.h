#pragma once
// Where quorvel-push keeps its history when --db does not say: beside info.ini, as a site set up
// in the window expects, but only where this user can write; otherwise in the user's own state
// folder ($XDG_STATE_HOME/quorvel, by default ~/.local/state/quorvel; %LOCALAPPDATA%\Quorvel on
// Windows). The user comes from the environment, never from the system's user database: a static
// program cannot consult it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/history.h"

namespace quorvel::cli {

inline constexpr const char* kHistoryFileName = "quorvel-history.db";

struct HistoryLocation {
  std::filesystem::path path;  // empty when there is no place: `error` says why
  std::string error;
  std::string notice;  // the history beside info.ini is passed over: one line naming both
};

// What a command does with the history: a reader (history, report, --dry-run) also reads one it
// may not write.
enum class HistoryUse { Write, Read };

using Environment = std::function<std::optional<std::string>(const char* name)>;

// An existing history beside info.ini or in the state folder is used where it is; else a new one
// goes beside info.ini when `configFolder` takes new files, else into the state folder. One
// beside info.ini that this user may not write (another user's, root's) gives way to the state
// folder's, and is read where it is only by a reader that has none there.
HistoryLocation DefaultHistoryLocation(const std::filesystem::path& configFolder,
                                       const Environment& environment,
                                       HistoryUse use = HistoryUse::Write);

// Whether this user may write the history `file` (and the journal files SQLite makes beside it).
bool HistoryWritable(const std::filesystem::path& file);

// The user's state folder for quorvel-push; empty when the environment names none.
std::filesystem::path StateFolder(const Environment& environment);

// Makes the folder of `historyFile` and its parents (only the user may enter a new one); false and
// `error` when it cannot be made. `given`: the path came from --db, so the words do not ask for it.
bool MakeHistoryFolder(const std::filesystem::path& historyFile, std::string& error,
                       bool given = false);

// Opens the history at `file` for `use`, its folder made first when it is missing: a reader opens
// an existing one it may not write read-only. Null with `error` on failure.
std::unique_ptr<History> OpenHistoryAt(const std::filesystem::path& file, HistoryUse use,
                                       bool given, std::string& error);

}  // namespace quorvel::cli
