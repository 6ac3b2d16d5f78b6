#include "update/update_leftovers.h"

#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "update/update_window_logic.h"

namespace quorvel {

void RemoveUpdateLeftovers(const std::filesystem::path& program, std::chrono::seconds downloadAge) {
  if (program.empty()) return;
  platform::RemoveUniqueFiles(program.parent_path(), std::string(kUpdateFileName) + ".",
                              downloadAge);
  // A program started by an update leaves its predecessor's file alone until that one has heard
  // it runs: it may yet be put back.
  if (!platform::WatchedByItsStarter()) platform::RemoveKeptOldFiles(program);
}

}  // namespace quorvel
