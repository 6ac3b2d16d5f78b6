// Starting a program and watching it until it shows that it runs: the hand-over of its word, a
// program that dies at start whatever its exit status, one that stays silent and is ended.
#include "platform/process.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;

// Whether the program runs no more, without waiting for it.
bool HasEnded(const StartedProgram& program) {
#if defined(_WIN32)
  return ::WaitForSingleObject(program.process.get(), 0) == WAIT_OBJECT_0;
#else
  // Already waited for (no such child any more), or ended just now.
  int status = 0;
  return ::waitpid(static_cast<pid_t>(program.id), &status, WNOHANG) != 0;
#endif
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeTempDir("quorvel-process-");
    ASSERT_FALSE(dir.empty());
    program = dir / fs::path(QUORVEL_MARK_PROGRAM).filename();
    fs::copy_file(QUORVEL_MARK_PROGRAM, program);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  void SetMode(const std::string& mode) const {
    std::ofstream(dir / "mark-mode", std::ios::binary) << mode;
  }

  fs::path dir;
  fs::path program;
};

TEST_F(ProcessTest, AProgramIsWatchedUntilItSaysItRunsOrEnds) {
  struct Case {
    const char* mode;
    ProgramStart outcome;
  };
  // The patience is far longer than any of these needs: only the program's word or its end can
  // decide them.
  const Case cases[] = {
      {"", ProgramStart::Running},    // says it runs, then ends: it had shown that it runs
      {"die", ProgramStart::Ended},   // ends at once with code 0, without a word
      {"fail", ProgramStart::Ended},  // ends with code 1 a while later, without a word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetMode(c.mode);
    fs::remove(dir / "mark");
    const WatchedProgram watched = StartProgramWatched(program, std::chrono::minutes(2));
    EXPECT_EQ(watched.outcome, c.outcome);
    ASSERT_TRUE(watched.program.has_value());
    EXPECT_TRUE(fs::exists(dir / "mark"));
    if (c.outcome == ProgramStart::Running) {
      EXPECT_EQ(WaitForProgram(*watched.program), 0);
    }
  }
}

// Running however long is no word: a program silent for the whole patience is ended before the
// watch returns, so it cannot go on beside the program that is put back.
TEST_F(ProcessTest, AProgramThatSaysNothingForThePatienceIsEnded) {
  SetMode("linger");
  const WatchedProgram watched = StartProgramWatched(program, std::chrono::milliseconds(100));
  EXPECT_EQ(watched.outcome, ProgramStart::Silent);
  ASSERT_TRUE(watched.program.has_value());
  EXPECT_TRUE(HasEnded(*watched.program));
  // Its end came from outside: it never got to the end of its wait.
  EXPECT_FALSE(fs::exists(dir / "mark-lingered"));
  std::ofstream(dir / "mark-stop") << "";
  // Its file is free again: the old program can be put back over it (not while it runs, on
  // Windows).
  std::ofstream(dir / "old", std::ios::binary) << "old";
  EXPECT_TRUE(ReplaceFile(dir / "old", program));
}

// A program started by an update knows it is watched, so it leaves the old program's file alone.
TEST_F(ProcessTest, AWatchedProgramKnowsItIsWatched) {
  SetMode("tell");
  const WatchedProgram watched = StartProgramWatched(program, std::chrono::minutes(2));
  ASSERT_EQ(watched.outcome, ProgramStart::Running);
  EXPECT_EQ(WaitForProgram(*watched.program), 0);
  std::ifstream in(dir / "mark-watched", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "watched");
  in.close();
  const std::optional<StartedProgram> plain = StartProgram(program);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(WaitForProgram(*plain), 0);
  std::ifstream again(dir / "mark-watched", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "not watched");
}

TEST_F(ProcessTest, AProgramThatCannotStartIsNotStarted) {
  const WatchedProgram watched = StartProgramWatched(dir / "missing", std::chrono::minutes(2));
  EXPECT_EQ(watched.outcome, ProgramStart::NotStarted);
  EXPECT_FALSE(watched.program.has_value());
}

}  // namespace
}  // namespace quorvel::platform
