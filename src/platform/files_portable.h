#pragma once
// What both systems' file code shares (std::filesystem only).
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::platform::detail {

// The file a write of `path` lands in: the end of its chain of symbolic links (relative links
// are taken from the link's folder); `path` itself when it is no link or the chain is broken.
std::filesystem::path WriteTarget(const std::filesystem::path& path);

// The name prefix of the temporary files beside `target`: "." + its name + ".".
std::string TemporaryPrefix(const std::filesystem::path& target);

// Characters a unique name is made of after its prefix, and how many.
inline constexpr std::string_view kUniqueAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr std::size_t kUniqueLength = 6;

// Removes the regular files in `folder` named `prefix` + kUniqueLength letters and digits that
// were last written at least `minimumAge` ago, save a running program's file.
void RemoveOwnFiles(const std::filesystem::path& folder, std::string_view prefix,
                    std::chrono::seconds minimumAge);

}  // namespace quorvel::platform::detail
