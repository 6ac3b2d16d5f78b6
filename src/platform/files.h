#pragma once
// Files as the program needs them, on the system's own calls (posix/ or win32/). Paths are
// filesystem paths; contents are raw bytes.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace quorvel::platform {

enum class ReadStatus { Ok, Missing, Unreadable };

struct FileRead {
  ReadStatus status = ReadStatus::Missing;
  Bytes bytes;  // the whole file when status is Ok, else empty
};

// The whole file. A directory, a file without read permission or an I/O error is Unreadable;
// never throws.
FileRead ReadWholeFile(const std::filesystem::path& path);

// Creates or replaces the whole file atomically: the bytes go to a temporary file beside the
// target, are flushed to disk and renamed over it, so a crash or a full disk leaves the old file
// or the new one, never a mix. The target's permission bits are kept. A symbolic link is written
// through (the temporary file goes beside the file it points to). Where no temporary file can be
// made beside an existing, writable file (a folder the user may not write to), the file is
// rewritten in place and flushed to disk instead.
bool WriteFileAtomic(const std::filesystem::path& path, const Bytes& bytes);

// Removes the temporary files that an interrupted WriteFileAtomic of `path` left beside it (only
// names of its own pattern, regular files, untouched for at least `minimumAge`).
void RemoveStaleTemporaries(const std::filesystem::path& path,
                            std::chrono::seconds minimumAge = std::chrono::seconds(60));

// Moves `path` aside to a name that is free: `path` + `suffix`, else with ".1", ".2" … after it.
// The new path, or nothing when it could not be moved.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string_view suffix);

bool DeleteFile(const std::filesystem::path& path);

// Renames `replacement` over `target` in one step, giving it the permission bits of `target`.
bool ReplaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target);

}  // namespace quorvel::platform
