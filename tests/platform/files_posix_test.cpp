// The file calls' POSIX sides: mode bits, the umask, owners and symbolic links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/files.h"
#include "platform/files_fixture.h"
#include "support/without_dac_override.h"

namespace quorvel::platform {
namespace {

using namespace test_files;  // NOLINT(google-build-using-namespace)

unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(FilesTest, AWriteKeepsTheModeAndLeavesNothingBehind) {
  std::ofstream(dir / "info.ini") << "old";
  ::chmod((dir / "info.ini").c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomic(dir / "info.ini", "new"));
  EXPECT_EQ(ReadAll(dir / "info.ini"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "info.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir), 1u);
}

// The umask is the whole process's; no other thread of this test makes files meanwhile.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t saved_;
};

TEST_F(FilesTest, ANewFileFollowsTheUmaskAnExistingOneKeepsItsMode) {
  const struct {
    mode_t umask;
    unsigned created;
  } cases[] = {{077, 0600}, {022, 0644}, {027, 0640}, {002, 0664}, {0, 0666}};
  std::ofstream(dir / "existing.ini") << "old";
  ::chmod((dir / "existing.ini").c_str(), 0604);
  for (const auto& c : cases) {
    const ScopedUmask mask(c.umask);
    const fs::path created = dir / ("new-" + std::to_string(c.umask) + ".ini");
    ASSERT_TRUE(WriteFileAtomic(created, "new"));
    EXPECT_EQ(Mode(created), c.created) << "umask " << std::oct << c.umask;
    ASSERT_TRUE(WriteFileAtomic(dir / "existing.ini", "newer"));
    EXPECT_EQ(Mode(dir / "existing.ini"), 0604u) << "umask " << std::oct << c.umask;
  }
  EXPECT_EQ(Entries(dir), std::size(cases) + 1);
}

TEST_F(FilesTest, AWriteKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  const fs::path file = dir / "info.ini";
  std::ofstream(file) << "old";
  ASSERT_EQ(::chown(file.c_str(), 12345, 23456), 0);
  ::chmod(file.c_str(), 0640);
  // With CAP_CHOWN the new file is given to the owner; without it (any other user) the file is
  // rewritten where it is.
  for (const bool mayChown : {true, false}) {
    std::optional<test::WithoutChown> lowered;
    if (!mayChown) lowered.emplace();
    const std::string content = mayChown ? "new" : "newer";
    ASSERT_TRUE(WriteFileAtomic(file, content)) << mayChown;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u) << mayChown;
    EXPECT_EQ(st.st_gid, 23456u) << mayChown;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << mayChown;
    EXPECT_EQ(ReadAll(file), content);
    EXPECT_EQ(Entries(dir), 1u);
  }
}

TEST_F(FilesTest, ASymbolicLinkIsWrittenThrough) {
  fs::create_directory(dir / "real");
  std::ofstream(dir / "real" / "info.ini") << "old";
  fs::create_symlink("real/info.ini", dir / "info.ini");  // relative, as users make them
  ASSERT_TRUE(WriteFileAtomic(dir / "info.ini", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "info.ini"));
  EXPECT_EQ(ReadAll(dir / "real" / "info.ini"), "new");
  EXPECT_EQ(Entries(dir / "real"), 1u);
  EXPECT_EQ(Entries(dir), 2u);
}

TEST_F(FilesTest, AReadOnlyFolderIsWrittenInPlaceWhenTheFileMayBe) {
  std::ofstream(dir / "info.ini") << "a longer old text";
  ::chmod(dir.c_str(), 0555);
  test::WithoutDacOverride lowered;
  if (test::CanCreateFileIn(dir)) GTEST_SKIP() << "this process writes into read-only folders";
  ASSERT_TRUE(WriteFileAtomic(dir / "info.ini", "new"));
  EXPECT_EQ(ReadAll(dir / "info.ini"), "new");
  ::chmod((dir / "info.ini").c_str(), 0444);
  EXPECT_FALSE(WriteFileAtomic(dir / "info.ini", "newer"));
  EXPECT_EQ(ReadAll(dir / "info.ini"), "new");
  EXPECT_FALSE(WriteFileAtomic(dir / "missing.ini", "x"));  // nothing to write in place
  EXPECT_EQ(Entries(dir), 1u);
}

// Runs `read` on a thread of its own; a read still waiting past a generous bound is freed by a
// writer that opens and closes `fifo` (so a broken read fails the test instead of hanging it).
template <typename F>
auto Bounded(const fs::path& fifo, F read, bool& endedByItself) {
  auto call = std::async(std::launch::async, read);
  endedByItself = call.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!endedByItself) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  return call.get();
}

// What is no regular file is refused at once: a FIFO without a writer does not hold the read.
TEST_F(FilesTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "info.ini") << "text";
  const struct {
    const char* name;
    ReadStatus status;
    bool notAFile;
  } cases[] = {
      {"fifo", ReadStatus::Unreadable, true},
      {"folder", ReadStatus::Unreadable, true},
      {"info.ini", ReadStatus::Ok, false},
      {"missing", ReadStatus::Missing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool endedByItself = false;
    const FileRead read = Bounded(
        dir / "fifo", [&] { return ReadWholeFile(dir / c.name); }, endedByItself);
    EXPECT_TRUE(endedByItself);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.notAFile, c.notAFile);
  }
}

// A FIFO of links is waited on for as long as its writer takes, to its end; a stop ends the
// wait at once, whether a writer came or not.
TEST_F(FilesTest, AStreamWaitsForItsWriterUntilAStop) {
  const fs::path fifo = dir / "links";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string written;  // by a writer that comes after the read began; empty: none comes
    bool stop;
    StreamStatus status;
    std::size_t maxBytes;
  } cases[] = {
      {"a writer", "a\nb\n", false, StreamStatus::Ok, 100},
      {"a writer with too much", std::string(200, 'x'), false, StreamStatus::TooLarge, 100},
      {"no writer, a stop", "", true, StreamStatus::Stopped, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::stop_source stop;
    std::jthread writer([&] {
      if (c.stop) {
        stop.request_stop();
        return;
      }
      // Blocks until the read has opened its end.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::write(fd, c.written.data(), c.written.size()),
                static_cast<ssize_t>(c.written.size()));
      ::close(fd);
    });
    bool endedByItself = false;
    const StreamRead read = Bounded(
        fifo, [&] { return ReadStream(fifo, c.maxBytes, stop.get_token()); }, endedByItself);
    EXPECT_TRUE(endedByItself);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.bytes, c.status == StreamStatus::Ok ? c.written : "");
  }
}

}  // namespace
}  // namespace quorvel::platform
