// Files on the system's own calls: reads that fail as results, leftovers of interrupted writes,
// moving a file aside, unique files and replacements (files_posix_test.cpp: modes, owners, links).
#include "platform/files.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/files_fixture.h"
#include "platform/process.h"
#if !defined(_WIN32)
#include "support/without_dac_override.h"
#endif

namespace quorvel::platform {
namespace {

using namespace test_files;  // NOLINT(google-build-using-namespace)

#if !defined(_WIN32)
unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
#endif

TEST_F(FilesTest, ReadsTellMissingFromUnreadable) {
  std::ofstream(dir / "a", std::ios::binary) << std::string("x\0y", 3);
  EXPECT_EQ(ReadWholeFile(dir / "a").status, ReadStatus::Ok);
  EXPECT_EQ(ReadWholeFile(dir / "a").bytes, std::string("x\0y", 3));
  EXPECT_EQ(ReadWholeFile(dir / "none").status, ReadStatus::Missing);
  fs::create_directory(dir / "folder");
  EXPECT_EQ(ReadWholeFile(dir / "folder").status, ReadStatus::Unreadable);
#if !defined(_WIN32)  // no mode bits
  ::chmod((dir / "a").c_str(), 0);
  test::WithoutDacOverride lowered;
  const int probe = ::open((dir / "a").c_str(), O_RDONLY);
  if (probe >= 0) ::close(probe);
  if (probe >= 0) GTEST_SKIP() << "this process reads mode 000";
  EXPECT_EQ(ReadWholeFile(dir / "a").status, ReadStatus::Unreadable);
  EXPECT_TRUE(ReadWholeFile(dir / "a").bytes.empty());
#endif
}

TEST_F(FilesTest, StaleTemporariesOfItsOwnPatternGo) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name :
       {".info.ini.Ab12Cd", ".info.ini.zzzzzz", ".info.ini.fresh1", ".info.ini.toolong7",
        ".info.ini.a-b_cd", "info.ini.Ab12Cd", ".other.ini.Ab12Cd"}) {
    std::ofstream(dir / name) << "x";
    if (std::string_view(name) != ".info.ini.fresh1") fs::last_write_time(dir / name, old);
  }
#if !defined(_WIN32)  // a folder's time cannot be set through the C library there
  fs::create_directory(dir / ".info.ini.Dir123");
  fs::last_write_time(dir / ".info.ini.Dir123", old);
#endif
  RemoveStaleTemporaries(dir / "info.ini");
  for (const char* gone : {".info.ini.Ab12Cd", ".info.ini.zzzzzz"}) {
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  }
  for (const char* kept : {".info.ini.fresh1", ".info.ini.toolong7", ".info.ini.a-b_cd",
                           "info.ini.Ab12Cd", ".other.ini.Ab12Cd"}) {
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  }
#if !defined(_WIN32)
  EXPECT_TRUE(fs::exists(dir / ".info.ini.Dir123"));
#endif
}

TEST_F(FilesTest, MovingAsideNeverReplacesAnEarlierFile) {
  std::ofstream(dir / "info.ini") << "first";
  EXPECT_EQ(MoveAside(dir / "info.ini", ".unreadable"), dir / "info.ini.unreadable");
  std::ofstream(dir / "info.ini") << "second";
  EXPECT_EQ(MoveAside(dir / "info.ini", ".unreadable"), dir / "info.ini.unreadable.1");
  EXPECT_EQ(ReadAll(dir / "info.ini.unreadable"), "first");
  EXPECT_EQ(ReadAll(dir / "info.ini.unreadable.1"), "second");
  EXPECT_FALSE(fs::exists(dir / "info.ini"));
  EXPECT_EQ(MoveAside(dir / "info.ini", ".unreadable"), std::nullopt);
}

TEST_F(FilesTest, UniqueFilesAreNewEmptyAndPrivate) {
  std::ofstream(dir / "Veltrop.exe.") << "a user's file";
  const auto first = CreateUniqueFile(dir, "Veltrop.exe.");
  const auto second = CreateUniqueFile(dir, "Veltrop.exe.");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const fs::path& p : {*first, *second}) {
    EXPECT_EQ(p.parent_path(), dir);
    EXPECT_TRUE(p.filename().string().starts_with("Veltrop.exe.")) << p;
    EXPECT_GT(p.filename().string().size(), std::string("Veltrop.exe.").size()) << p;
    EXPECT_EQ(ReadAll(p), "");
#if !defined(_WIN32)
    EXPECT_EQ(Mode(p), 0600u);
#endif
  }
  EXPECT_EQ(ReadAll(dir / "Veltrop.exe."), "a user's file");
  EXPECT_FALSE(CreateUniqueFile(dir / "missing", "x"));
}

TEST_F(FilesTest, ReplaceKeepingOldKeepsTheOldFileBeside) {
  std::ofstream(dir / "quorvel") << "old";
#if !defined(_WIN32)
  ::chmod((dir / "quorvel").c_str(), 0750);
#endif
  std::ofstream(dir / "new") << "new";
  const auto old = ReplaceKeepingOld(dir / "new", dir / "quorvel").old;
  ASSERT_TRUE(old);
  EXPECT_EQ(old->parent_path(), dir);
  EXPECT_TRUE(old->filename().string().starts_with(".quorvel.old-")) << *old;
  EXPECT_EQ(ReadAll(*old), "old");
  EXPECT_EQ(ReadAll(dir / "quorvel"), "new");
#if !defined(_WIN32)
  EXPECT_EQ(Mode(dir / "quorvel"), 0750u);
#endif
  EXPECT_FALSE(fs::exists(dir / "new"));
  // Put back.
  EXPECT_TRUE(ReplaceFile(*old, dir / "quorvel"));
  EXPECT_EQ(ReadAll(dir / "quorvel"), "old");
  EXPECT_EQ(Entries(dir), 1u);
}

TEST_F(FilesTest, AFailedReplacementChangesNothing) {
  std::ofstream(dir / "quorvel") << "old";
  EXPECT_FALSE(ReplaceKeepingOld(dir / "missing", dir / "quorvel").old);
  EXPECT_EQ(ReadAll(dir / "quorvel"), "old");
  EXPECT_EQ(Entries(dir), 1u);  // no file left aside
  std::ofstream(dir / "new") << "new";
  EXPECT_FALSE(ReplaceKeepingOld(dir / "new", dir / "gone").old);
  EXPECT_EQ(ReadAll(dir / "new"), "new");
  EXPECT_EQ(Entries(dir), 2u);
}

TEST_F(FilesTest, KeptOldFilesAreRemovedLater) {
  std::ofstream(dir / "quorvel.exe") << "old";
  std::ofstream(dir / "new") << "new";
  const auto old = ReplaceKeepingOld(dir / "new", dir / "quorvel.exe").old;
  ASSERT_TRUE(old);
  std::ofstream(dir / ".quorvel.exe.old-notes.txt") << "a user's file";
  RemoveKeptOldFiles(dir / "quorvel.exe");
  EXPECT_FALSE(fs::exists(*old));
  EXPECT_EQ(ReadAll(dir / "quorvel.exe"), "new");
  EXPECT_EQ(ReadAll(dir / ".quorvel.exe.old-notes.txt"), "a user's file");
}

#if defined(_WIN32)
// A running program's file cannot be overwritten, only renamed: the update puts the new program
// in its place that way while the old one still runs.
TEST_F(FilesTest, ARunningProgramIsReplacedAndKeptAside) {
  const fs::path program = dir / "running.exe";
  fs::copy_file(ExecutablePath(), program);
  std::ofstream(dir / "new.exe") << "new";
  // Held open the way the loader holds a running program's file: no one may write it.
  const HANDLE image =
      CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(image, INVALID_HANDLE_VALUE);
  const auto old = ReplaceKeepingOld(dir / "new.exe", program).old;
  CloseHandle(image);
  ASSERT_TRUE(old);
  EXPECT_EQ(ReadAll(program), "new");
  EXPECT_GT(fs::file_size(*old), 1000u);
}

// A named pipe is refused as a settings file without a wait, and read as a stream of links until
// its writer is done, or until a stop while its writer is silent.
TEST_F(FilesTest, APipeIsNoFileAndAStreamReadEndsAtAStop) {
  const std::wstring name =
      L"\\\\.\\pipe\\quorvel-files-test-" + std::to_wstring(GetCurrentProcessId());
  const struct {
    const char* what;
    std::string written;  // empty: the writer stays silent
    StreamStatus status;
  } cases[] = {{"a writer", "a\nb\n", StreamStatus::Ok},
               {"a silent writer, a stop", "", StreamStatus::Stopped}};
  {
    const std::wstring other = name + L"-settings";
    const HANDLE server = CreateNamedPipeW(other.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const FileRead asFile = ReadWholeFile(other);  // its writer never writes: no wait either
    CloseHandle(server);
    EXPECT_EQ(asFile.status, ReadStatus::Unreadable);
    EXPECT_TRUE(asFile.notAFile);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::stop_source stop;
    std::atomic<bool> readEnded = false;
    bool serverClosed = false;
    std::jthread writer([&] {
      ConnectNamedPipe(server, nullptr);  // returns once the read has opened its end
      if (c.written.empty()) {
        Sleep(300);
        stop.request_stop();
        // A read deaf to the stop is freed by closing the pipe after a while: it then ends
        // with the pipe's end (Ok), which the test tells apart, instead of hanging the suite.
        for (int i = 0; i < 1000 && !readEnded; ++i) Sleep(10);
        if (!readEnded) {
          CloseHandle(server);
          serverClosed = true;
        }
        return;
      }
      DWORD written = 0;
      EXPECT_TRUE(WriteFile(server, c.written.data(), static_cast<DWORD>(c.written.size()),
                            &written, nullptr));
      CloseHandle(server);  // the writer is done: the reader gets the bytes, then the end
    });
    const StreamRead read = ReadStream(name, 100, stop.get_token());
    readEnded = true;
    writer.join();
    if (c.written.empty() && !serverClosed) CloseHandle(server);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.bytes, c.status == StreamStatus::Ok ? c.written : "");
  }
}
#endif

}  // namespace
}  // namespace quorvel::platform
