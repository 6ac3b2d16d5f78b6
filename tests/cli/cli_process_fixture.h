#pragma once
// The real quorvel-push started as a child process, its output in files of the test's folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "cli/cli_fixture.h"
#include "cli/push_args.h"
#include "engines/link_outcome.h"
#include "job/settings_file.h"
#include "platform/path_text.h"
#include "text/encoding.h"

#ifdef _WIN32
#include <windows.h>

#include "text/utf8.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quorvel::cli {

using test::FakeBaiduApi;

// The exit code of a killed run: a POSIX shell's for SIGKILL, given to TerminateProcess too.
constexpr int kKilled = 137;
// Longer than any run of these tests takes, even under an emulator; shorter than the harness's
// own limit for the whole test program.
constexpr std::chrono::seconds kWaitLimit{240};

#ifdef _WIN32
using Child = HANDLE;

// One argument as CommandLineToArgvW and the C run time read it back.
inline std::wstring Quoted(const std::string& utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(static_cast<wchar_t>(c));
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

inline HANDLE OpenForChild(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{.nLength = sizeof inherit, .bInheritHandle = TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#else
using Child = pid_t;
#endif

// How a child starts besides its arguments (POSIX systems only).
struct ChildSetup {
  std::vector<std::string> environment;  // "NAME=value", replacing the test's own of that name
  std::vector<std::string> wrapper;      // a program and its arguments that exec quorvel-push
  int errFd = -1;                        // stderr: this descriptor instead of the .err file
  int inFd = -1;                         // stdin: this descriptor instead of /dev/null
};

class CliProcessTest : public CliTest {
 protected:
  // Starts quorvel-push with `args` (UTF-8); its output goes to files in the test's folder.
  Child Start(const std::vector<std::string>& args, const std::string& name,
              const ChildSetup& setup = {}) {
    const std::filesystem::path out = dir_ / (name + ".out");
    const std::filesystem::path err = dir_ / (name + ".err");
#ifdef _WIN32
    (void)setup;  // the runs that need one are POSIX-only
    std::wstring commandLine = Quoted(QUORVEL_PUSH_EXE);
    for (const std::string& a : WithoutPageCheck(args)) commandLine += L" " + Quoted(a);
    HANDLE in = OpenForChild(L"NUL", false);
    HANDLE outFile = OpenForChild(out, true);
    HANDLE errFile = OpenForChild(err, true);
    // Only these three handles go to the child: one inherited from the test's own (ctest's pipes)
    // would keep ctest waiting after a killed child's leftovers.
    HANDLE handles[] = {in, outFile, errFile};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &size);
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                              sizeof handles, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = outFile;
    startup.StartupInfo.hStdError = errFile;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                        &startup.StartupInfo, &process);
    DeleteProcThreadAttributeList(attributes);
    for (HANDLE h : {in, outFile, errFile}) CloseHandle(h);
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
#else
    std::vector<std::string> all = setup.wrapper;
    // A program of another architecture runs through its emulator (no binfmt handler assumed).
    if (const std::string emulator = QUORVEL_PUSH_EMULATOR; !emulator.empty()) {
      all.push_back(emulator);
    }
    all.push_back(QUORVEL_PUSH_EXE);
    const std::vector<std::string> given = WithoutPageCheck(args);
    all.insert(all.end(), given.begin(), given.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (setup.inFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, setup.inFd, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (setup.errFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, setup.errFd, 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    std::vector<std::string> environment = setup.environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string variable = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& own : setup.environment) {
        replaced = replaced || own.substr(0, own.find('=')) == variable;
      }
      if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return pid;
#endif
  }

#ifndef _WIN32
  static bool Signal(Child child, int signal) { return kill(child, signal) == 0; }
#endif

  static bool Kill(Child child) {
#ifdef _WIN32
    return TerminateProcess(child, kKilled) != 0;
#else
    return kill(child, SIGKILL) == 0;
#endif
  }

  // The child's exit code. A child that has not ended after `limit` is killed and the test
  // fails saying so: a hung run must not hang the suite until the harness gives up on it.
  static int Wait(Child child, std::chrono::seconds limit = kWaitLimit) {
#ifdef _WIN32
    if (child == nullptr) return -1;
    const auto ms = static_cast<DWORD>(std::chrono::milliseconds(limit).count());
    if (WaitForSingleObject(child, ms) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "quorvel-push did not end within " << limit.count() << " s: killed";
      TerminateProcess(child, kKilled);
      EXPECT_EQ(WaitForSingleObject(child, ms), WAIT_OBJECT_0) << "and it outlived being killed";
    }
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(child, &code));
    CloseHandle(child);
    return static_cast<int>(code);
#else
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + limit;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
      ADD_FAILURE() << "quorvel-push did not end within " << limit.count() << " s: killed";
      kill(child, SIGKILL);
      ended = waitpid(child, &status, 0);
    }
    EXPECT_EQ(ended, child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
  }

  // What a started run wrote on stdout or stderr.
  std::string Output(const std::string& name) const { return Read(dir_ / (name + ".out")); }
  std::string Log(const std::string& name) const { return Read(dir_ / (name + ".err")); }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The database as SQLite itself sees it: its integrity check and the rows per outcome.
  struct DbState {
    std::string integrity;
    std::map<std::string, int> outcomes;
  };
  DbState Inspect() const {
    DbState state;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Db().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The child may be writing at this moment: wait for its lock rather than read nothing.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "";
          return 0;
        },
        &state.integrity, nullptr);
    EXPECT_EQ(sqlite3_exec(
                  db, "SELECT outcome, count(*) FROM attempts GROUP BY outcome",
                  [](void* out, int, char** values, char**) {
                    (*static_cast<std::map<std::string, int>*>(out))[values[0]] =
                        std::atoi(values[1]);
                    return 0;
                  },
                  &state.outcomes, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    return state;
  }
};

}  // namespace quorvel::cli
