// What an interrupted update left beside the program goes at the next start: downloads left
// lying and old programs kept aside, by their own names only; the user's files, fresh downloads,
// links, folders and a program that runs from such a file stay.
#include "update/update_leftovers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/program_folder.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class UpdateLeftoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeTempDir("quorvel-leftovers-");
    ASSERT_FALSE(dir.empty());
    program = dir / "quorvel.exe";
    std::ofstream(program) << "the running program";
  }
  void TearDown() override {
    std::ofstream(dir / "mark-stop") << "";
    for (const platform::StartedProgram& started : running) platform::WaitForProgram(started);
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  // A file named `name` beside the program, last written an hour ago unless `fresh`.
  void Put(const std::string& name, bool fresh = false) const {
    std::ofstream(dir / name) << "x";
    if (!fresh) {
      fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
  }
  // A program that runs from `name` (an hour old) until the test ends.
  void Run(const std::string& name) {
    fs::copy_file(QUORVEL_MARK_PROGRAM, dir / name);
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    std::ofstream(dir / "mark-mode") << "linger";
    fs::remove(dir / "mark");
    const std::optional<platform::StartedProgram> started = platform::StartProgram(dir / name);
    ASSERT_TRUE(started.has_value());
    running.push_back(*started);
    ASSERT_TRUE(test::WaitForFile(dir / "mark"));  // it runs
  }

  fs::path dir;
  fs::path program;
  std::vector<platform::StartedProgram> running;
};

TEST_F(UpdateLeftoversTest, OnlyItsOwnLeftoversGo) {
  struct Case {
    const char* name;
    bool fresh;
    bool goes;
  };
  const Case cases[] = {
      {"Veltrop.exe.Ab12Cd", false, true},       // a download left lying
      {".quorvel.exe.old-Xy9zQ1", false, true},  // an old program kept aside
      {".quorvel.exe.old-Fresh1", true, true},   // however recent: the update is over
      {"Veltrop.exe.Fresh2", true, false},       // may be another copy's download this moment
      {"Veltrop.exe", false, false},             // the user's own files
      {"Veltrop.exe.txt", false, false},
      {"Veltrop.exe.Ab12Cd7", false, false},
      {"Veltrop.exe.a-b_cd", false, false},
      {".quorvel.exe.old-notes.txt", false, false},
      {".other.exe.old-Ab12Cd", false, false},
      {"quorvel.exe.Ab12Cd", false, false},
  };
  for (const Case& c : cases) Put(c.name, c.fresh);
  fs::create_directory(dir / "Veltrop.exe.Folder");
  RemoveUpdateLeftovers(program);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.goes) << c.name;
  EXPECT_TRUE(fs::is_directory(dir / "Veltrop.exe.Folder"));
  EXPECT_EQ(test::FileText(program), "the running program");
}

// A program runs from an old copy while its update waits for the new program, and any program
// may run from a file of the download's name: such a file is never taken from under it.
TEST_F(UpdateLeftoversTest, AFileAProgramRunsFromStays) {
  Run(".quorvel.exe.old-Runs01");
  Run("Veltrop.exe.Runs02");
  Put(".quorvel.exe.old-Left01");
  RemoveUpdateLeftovers(program);
  EXPECT_TRUE(fs::exists(dir / ".quorvel.exe.old-Runs01"));
  EXPECT_TRUE(fs::exists(dir / "Veltrop.exe.Runs02"));
  EXPECT_FALSE(fs::exists(dir / ".quorvel.exe.old-Left01"));
}

// A program that an update started and still watches leaves the old program where it is: it may
// yet be put back. Downloads go all the same.
TEST_F(UpdateLeftoversTest, AWatchedProgramKeepsItsPredecessor) {
  Put(".quorvel.exe.old-Xy9zQ1");
  Put("Veltrop.exe.Ab12Cd");
  {
    // The name is a literal: its characters end in a zero.
    const test::ScopedEnvironment watched{{platform::kReadyPipeVariable.data(), "7"}};
    RemoveUpdateLeftovers(program);
  }
  EXPECT_TRUE(fs::exists(dir / ".quorvel.exe.old-Xy9zQ1"));
  EXPECT_FALSE(fs::exists(dir / "Veltrop.exe.Ab12Cd"));
  RemoveUpdateLeftovers(program);
  EXPECT_FALSE(fs::exists(dir / ".quorvel.exe.old-Xy9zQ1"));
}

#if !defined(_WIN32)
TEST_F(UpdateLeftoversTest, ALinkOfALeftoversNameStays) {
  Put("target");
  fs::create_symlink(dir / "target", dir / ".quorvel.exe.old-Link01");
  fs::create_symlink(dir / "target", dir / "Veltrop.exe.Link02");
  RemoveUpdateLeftovers(program, std::chrono::seconds(0));
  EXPECT_TRUE(fs::is_symlink(dir / ".quorvel.exe.old-Link01"));
  EXPECT_TRUE(fs::is_symlink(dir / "Veltrop.exe.Link02"));
  EXPECT_TRUE(fs::exists(dir / "target"));
}
#endif

}  // namespace
}  // namespace quorvel
