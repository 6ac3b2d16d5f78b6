/*
 * Chooses and opens the file that holds the history. StateFolder turns environment variables into
 * a per-user folder, DefaultHistoryLocation picks between the copy beside the configuration and
 * the one in that folder by what exists and what this user can write, and OpenHistoryAt opens the
 * chosen file, first making a missing folder through MakeHistoryFolder. A reader that cannot write
 * an existing file gets it read-only. Whether a place can be written is found by trying to create
 * or open a file there, not by reading permission bits.
 */
#include "history/history_location.h"

#include <fstream>
#include <system_error>

#include "messages/messages.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;

// An empty variable counts as unset, so HOME="" falls through as if it were absent; a null
// Environment gives nothing for every name.
std::optional<std::string> Variable(const Environment& environment, const char* name) {
  std::optional<std::string> value = environment ? environment(name) : std::nullopt;
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Whether this user can make a file in `folder`: tried, since permissions alone (ACLs, read-only
// mounts, a Windows folder's rights) do not tell.
bool TakesNewFiles(const fs::path& folder) {
  // The probe file is deleted at once; a failed create, for whatever cause, counts as no.
  const std::optional<fs::path> probe = platform::CreateUniqueFile(folder, ".quorvel-probe-");
  if (!probe) return false;
  platform::DeleteFile(*probe);
  return true;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

fs::path StateFolder(const Environment& environment) {
#if defined(_WIN32)
  const std::optional<std::string> local = Variable(environment, "LOCALAPPDATA");
  return local ? platform::PathFromUtf8(*local) / "Quorvel" : fs::path();
#else
  // A relative XDG path is to be ignored.
  const std::optional<std::string> state = Variable(environment, "XDG_STATE_HOME");
  // XDG_STATE_HOME=/home/u/.state gives /home/u/.state/quorvel, while a relative value such as
  // "state" is skipped and HOME is tried instead.
  if (state && fs::path(*state).is_absolute()) return platform::PathFromUtf8(*state) / "quorvel";
  const std::optional<std::string> home = Variable(environment, "HOME");
  if (home && fs::path(*home).is_absolute()) {
    return platform::PathFromUtf8(*home) / ".local/state/quorvel";
  }
  return {};
#endif
}

bool HistoryWritable(const fs::path& file) {
  // A bare file name has an empty parent, which stands for the current folder; the folder must
  // take new files because SQLite makes its journal files beside the database.
  if (!TakesNewFiles(file.parent_path().empty() ? fs::path(".") : file.parent_path())) {
    return false;
  }
  // Opened for writing without being changed.
  const std::fstream probe(file, std::ios::in | std::ios::out | std::ios::binary);
  // in|out without trunc neither creates nor empties the file, so a missing file gives false here.
  return probe.is_open();
}

HistoryLocation DefaultHistoryLocation(const fs::path& configFolder, const Environment& environment,
                                       HistoryUse use) {
  const fs::path beside = configFolder / kHistoryFileName;
  const fs::path state = StateFolder(environment);
  const fs::path inState = state.empty() ? fs::path() : state / kHistoryFileName;
  if (Exists(beside)) {
    if (HistoryWritable(beside)) return {.path = beside};
    // For a history beside the configuration that this user cannot write, a writer moves to the
    // state folder even if nothing is there yet, but a reader moves only to an existing file; the
    // notice names both paths.
    if (!inState.empty() && (use == HistoryUse::Write || Exists(inState))) {
      return {.path = inState,
              .notice = Tr("the history {} is not this user's to write; using {}",
                           platform::Utf8FromPath(beside), platform::Utf8FromPath(inState))};
    }
    // A reader with nothing in the state folder reads the unwritable file in place; a writer falls
    // through to the state folder or the error.
    if (use == HistoryUse::Read) return {.path = beside};
  } else if (!inState.empty() && Exists(inState)) {
    return {.path = inState};
  } else if (TakesNewFiles(configFolder.empty() ? fs::path(".") : configFolder)) {
    return {.path = beside};
  }
  // Last resort, even though the file may not exist yet; only when no state folder is known does
  // the call return an error.
  if (!inState.empty()) return {.path = inState};
#if defined(_WIN32)
  const std::string variables = Tr("%LOCALAPPDATA% is not set");
#else
  const std::string variables = Tr("neither $XDG_STATE_HOME nor $HOME names a folder");
#endif
  return {.error = Tr("no place for the history: {} does not take new files and {}; give --db PATH",
                      platform::Utf8FromPath(configFolder), variables)};
}

bool MakeHistoryFolder(const fs::path& historyFile, std::string& error, bool given) {
  const fs::path folder = historyFile.parent_path();
  std::error_code ec;
  // A file in the current folder (empty parent) or in an existing folder needs nothing made.
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  if (!ec) {
    // The history names the user's sites and what they sent: theirs alone.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
  }
  error = given ? Tr("cannot make the folder {} for the history (--db): {}",
                     platform::Utf8FromPath(folder), ec.message())
                : Tr("cannot make the folder {} for the history: {}; give --db PATH",
                     platform::Utf8FromPath(folder), ec.message());
  return false;
}

std::unique_ptr<History> OpenHistoryAt(const fs::path& file, HistoryUse use, bool given,
                                       std::string& error) {
  const std::string path = platform::Utf8FromPath(file);
  // The read-only path is taken only by a reader, and only for an existing file that fails the
  // write test; everything else goes through Open.
  if (use == HistoryUse::Read && Exists(file) && !HistoryWritable(file)) {
    return History::OpenToRead(path, error);
  }
  if (!MakeHistoryFolder(file, error, given)) return nullptr;
  return History::Open(path, error);
}

}  // namespace quorvel::cli
