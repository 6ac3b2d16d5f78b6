#pragma once
// Files as the program needs them, on the system's own calls (posix/ or win32/). Paths are
// filesystem paths; contents are raw bytes.
#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "text/text.h"

namespace quorvel::platform {

enum class ReadStatus { Ok, Missing, Unreadable };

struct FileRead {
  ReadStatus status = ReadStatus::Missing;
  Bytes bytes;  // the whole file when status is Ok, else empty
  // Users other than its owner may read it (POSIX group or other read bits); never on Windows,
  // whose files' access lists are not weighed.
  bool othersMayRead = false;
  bool notAFile = false;  // Unreadable since it is no regular file: a folder, a pipe, a device
};

// The whole file. A directory, a FIFO or device (refused without waiting for a writer), a file
// without read permission or an I/O error is Unreadable; never throws.
FileRead ReadWholeFile(const std::filesystem::path& path);

enum class StreamStatus { Ok, Missing, Unreadable, TooLarge, Stopped };

struct StreamRead {
  StreamStatus status = StreamStatus::Missing;
  Bytes bytes;  // everything read when status is Ok, else empty
};

// A file that may be a pipe (a FIFO, a process substitution): read to its end, however long its
// writer takes, but given up at once when `stop` is requested (Stopped). More than `maxBytes` is
// TooLarge.
StreamRead ReadStream(const std::filesystem::path& path, std::size_t maxBytes,
                      const std::stop_token& stop);
// The same of the process's standard input.
StreamRead ReadStandardInput(std::size_t maxBytes, const std::stop_token& stop);

// Creates or replaces the whole file atomically: the bytes go to a temporary file beside the
// target, are flushed to disk and renamed over it, so a crash or a full disk leaves the old file
// or the new one, never a mix. An existing target keeps its permission bits (and, on POSIX, its
// owner and group); a new one gets the mode every new file of the process gets (0666 less the
// umask). A symbolic link is written through (the temporary file goes beside the file it points
// to). Where no temporary file can be made beside an existing, writable file (a folder the user
// may not write to), or the new file cannot be given the old one's owner, the file is rewritten
// in place and flushed to disk instead.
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

// Creates a new empty file in `directory`, named `prefix` followed by characters of its own, and
// readable and writable by the owner only. An existing file is never opened, truncated or
// replaced. Its path, or nothing when it cannot be created.
std::optional<std::filesystem::path> CreateUniqueFile(const std::filesystem::path& directory,
                                                      std::string_view prefix);

// What became of ReplaceKeepingOld.
struct KeptReplacement {
  // The new file is in place, and the old one is kept here.
  std::optional<std::filesystem::path> old;
  // Neither file is in place: the old one was moved aside and could not be put back; it is here.
  // Empty otherwise (when `old` is empty, `target` is then as it was).
  std::filesystem::path stranded;
};

// Puts `replacement` in the place of `target`, with the permission bits of `target`, and keeps the
// old `target` beside it under a name of its own (made from its name).
KeptReplacement ReplaceKeepingOld(const std::filesystem::path& replacement,
                                  const std::filesystem::path& target);

// The name prefix of the old files ReplaceKeepingOld keeps beside `target`.
std::string OldFilePrefix(const std::filesystem::path& target);

// Removes the old files that ReplaceKeepingOld kept beside `target`, but never one a program runs
// from (IsRunningProgramFile): an update that still waits for its new program runs from its old
// file. A running program's file cannot be deleted on Windows, so the new program removes its
// predecessor's at its start.
void RemoveKeptOldFiles(const std::filesystem::path& target);

// Removes the files of CreateUniqueFile's names (`prefix` and six letters and digits) in `folder`
// that were last written at least `minimumAge` ago: regular files only (no link, no folder), and
// never a running program's file.
void RemoveUniqueFiles(const std::filesystem::path& folder, std::string_view prefix,
                       std::chrono::seconds minimumAge);

}  // namespace quorvel::platform
