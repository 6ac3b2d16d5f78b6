#pragma once
// What the shells' end-to-end updates leave behind, the same on every system: the notes of the
// stand-in user and the program folder after the run.
#include <gtest/gtest.h>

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

}  // namespace quorvel::test
