#pragma once
// Files as the program needs them, on the system's own calls (posix/ or win32/). Paths are
// filesystem paths; contents are raw bytes.
#include <filesystem>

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
// or the new one, never a mix. The target's permission bits are kept.
bool WriteFileAtomic(const std::filesystem::path& path, const Bytes& bytes);

bool DeleteFile(const std::filesystem::path& path);

// Renames `replacement` over `target` in one step, giving it the permission bits of `target`.
bool ReplaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target);

}  // namespace quorvel::platform
