/*
 * Gives each file test its own folder from MakeTempDir, plus helpers that read a file's bytes
 * unchanged and count a folder's direct entries; SetUp stops the test when no folder was made.
 */
#pragma once
// What the file tests share: a fresh folder per test, and reading it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "support/temp_dir.h"

namespace quorvel::platform::test_files {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::size_t Entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeTempDir("quorvel-files-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full rights back first, so a folder a test made read-only (mode 0555) can
    // still be emptied; errors go to ec, so teardown never throws.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

}  // namespace quorvel::platform::test_files
