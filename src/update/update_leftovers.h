#pragma once
// What an interrupted update leaves beside the program (killed while it downloaded, while its
// success box waited, or while it waited for the new program), cleaned away at the next start.
#include <chrono>
#include <filesystem>

namespace quorvel {

// How long a download must have lain untouched before it counts as left over: another copy of the
// program may be writing it this moment.
inline constexpr std::chrono::seconds kLeftoverDownloadAge{60};

// Removes, beside `program` (the running executable), the downloads the update window left
// (kUpdateFileName, a dot and six letters and digits) untouched for `downloadAge`, and, when no
// update waits for this program to say that it runs, the old programs ReplaceKeepingOld kept
// ("." + name + ".old-" and six). Only those names, only regular files, never a running
// program's file: the user's files, this program and an update still waiting for its new
// program are left alone.
void RemoveUpdateLeftovers(const std::filesystem::path& program,
                           std::chrono::seconds downloadAge = kLeftoverDownloadAge);

}  // namespace quorvel
