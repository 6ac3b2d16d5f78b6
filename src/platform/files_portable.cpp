/*
 * The std::filesystem parts of the file code that both systems share: where a write of a path
 * lands after its links, the names given to temporaries and kept old files, and one sweep that
 * removes a folder's files with such names. RemoveStaleTemporaries, RemoveUniqueFiles and
 * RemoveKeptOldFiles only choose the folder, prefix and age for that sweep.
 */
#include "platform/files_portable.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/process.h"

namespace quorvel::platform {
namespace detail {

std::filesystem::path WriteTarget(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  // At most 40 links are followed, so a loop of links ends and the original path is returned.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec)) return target;
    const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) return path;
    // A relative link is resolved from its own folder: link a/b pointing to c/d gives a/c/d.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return path;
}

std::string TemporaryPrefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".";
}

void RemoveOwnFiles(const std::filesystem::path& folder, std::string_view prefix,
                    std::chrono::seconds minimumAge) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // Only names of exactly the prefix plus six characters pass. With prefix ".f.", the name
    // ".f.Ab3x9Z" qualifies but ".f.Ab3" does not.
    if (name.size() != prefix.size() + kUniqueLength || !name.starts_with(prefix)) continue;
    const std::string_view tail = std::string_view(name).substr(prefix.size());
    const bool ours = std::all_of(tail.begin(), tail.end(), [](char c) {
      return kUniqueAlphabet.find(c) != std::string_view::npos;
    });
    std::error_code entryError;
    // The separate is_symlink test keeps links out, since is_regular_file follows them.
    if (!ours || !entry.is_regular_file(entryError) || entry.is_symlink(entryError)) continue;
    const auto written = entry.last_write_time(entryError);
    if (entryError || now - written < minimumAge) continue;
    if (IsRunningProgramFile(entry.path())) continue;
    std::filesystem::remove(entry.path(), entryError);
  }
}

}  // namespace detail

namespace {
std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}
}  // namespace

void RemoveStaleTemporaries(const std::filesystem::path& path, std::chrono::seconds minimumAge) {
  const std::filesystem::path target = detail::WriteTarget(path);
  detail::RemoveOwnFiles(FolderOf(target), detail::TemporaryPrefix(target), minimumAge);
}

void RemoveUniqueFiles(const std::filesystem::path& folder, std::string_view prefix,
                       std::chrono::seconds minimumAge) {
  detail::RemoveOwnFiles(folder, prefix, minimumAge);
}

void RemoveKeptOldFiles(const std::filesystem::path& target) {
  // A minimum age of zero removes every matching old file at once, except a running program's.
  detail::RemoveOwnFiles(FolderOf(target), OldFilePrefix(target), std::chrono::seconds(0));
}

std::string OldFilePrefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".old-";
}

bool DeleteFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::remove(path, ec);
}

}  // namespace quorvel::platform
