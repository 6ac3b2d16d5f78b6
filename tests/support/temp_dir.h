#pragma once
// A new folder of a test's own under the system's temporary folder.
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace quorvel::test {

// Empty when no folder could be made.
inline std::filesystem::path MakeTempDir(std::string_view prefix) {
  std::random_device random;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / (std::string(prefix) + std::to_string(random()) + std::to_string(random()));
    if (std::filesystem::create_directory(candidate, ec)) return candidate;
  }
  return {};
}

}  // namespace quorvel::test
