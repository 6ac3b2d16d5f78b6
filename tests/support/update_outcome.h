#pragma once
// What the shells' end-to-end updates leave behind, the same on every system: the notes of the
// stand-in user and the program folder after the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_folder.h"

namespace quorvel::test {

// What the stand-in user of an end-to-end update notes in "user.log" beside the program: the
// message box of a successful or a failed update, and that it closed MainWindow.
inline const std::string kUpdatedBox = "box 更新提示： 更新成功！\n";
inline const std::string kFailedBox = "box 更新提示： 更新失败，请稍后再试！\n";
inline const std::string kMainWindowClosed = "main window\n";

// A new program that died at start (after a "die" in "mark-mode", with "quit" there too) gave way:
// it did start, and the old `program` is back in its place and came back to MainWindow.
inline void ExpectTheOldProgramCameBack(const std::filesystem::path& dir,
                                        const std::string& program, const std::string& oldProgram) {
  EXPECT_EQ(FileText(dir / "mark"), "ran as " + program + "\n");
  EXPECT_EQ(FileText(dir / program), oldProgram);
  EXPECT_EQ(FileText(dir / "user.log"), kUpdatedBox + kFailedBox + kMainWindowClosed);
  EXPECT_EQ(FileNames(dir),
            (std::vector<std::string>{"mark", "mark-mode", "quit", program, "user.log"}));
}

// A program killed while its success box waited (with "hold-box" there): its own file untouched,
// and beside it only the download, whose bytes are the new program. The download is aged an hour,
// so the next start may take it for a leftover, and the notes are cleared for that start.
inline void ExpectOnlyTheDownloadBesideTheOldProgram(const std::filesystem::path& dir,
                                                     const std::string& program,
                                                     const std::string& oldProgram,
                                                     const std::string& newProgram) {
  EXPECT_EQ(FileText(dir / "user.log"), kUpdatedBox);
  EXPECT_TRUE(FileText(dir / program) == oldProgram) << "the program's file was replaced";
  std::vector<std::string> names = FileNames(dir);
  const auto download = std::find_if(names.begin(), names.end(), [](const std::string& n) {
    return n.starts_with("Veltrop.exe.") && n.size() == 18;
  });
  ASSERT_NE(download, names.end());
  EXPECT_TRUE(FileText(dir / *download) == newProgram) << *download;
  const std::filesystem::path left = dir / *download;
  names.erase(download);
  EXPECT_EQ(names, (std::vector<std::string>{"hold-box", program, "user.log"}));
  // Long enough ago that no other copy of the program can be writing it.
  std::filesystem::last_write_time(
      left, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  std::filesystem::remove(dir / "hold-box");
  std::filesystem::remove(dir / "user.log");
}

}  // namespace quorvel::test
