// The real quorvel-push, started as a process: killed in the middle of a run it keeps every
// finished attempt in a sound database; two runs at once on one database both finish.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/settings_file.h"
#include "cli/cli_fixture.h"
#include "cli/link_outcome.h"
#include "platform/path_text.h"
#include "support/loopback_proxy.h"
#include "support/scoped_environment.h"
#include "text/encoding.h"

#ifdef _WIN32
#include <windows.h>

#include "text/utf8.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;

// The exit code of a killed run: a POSIX shell's for SIGKILL, given to TerminateProcess too.
constexpr int kKilled = 137;

#ifdef _WIN32
using Child = HANDLE;

// One argument as CommandLineToArgvW and the C run time read it back.
std::wstring Quoted(const std::string& utf8) {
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

HANDLE OpenForChild(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{.nLength = sizeof inherit, .bInheritHandle = TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#else
using Child = pid_t;
#endif

class CliProcessTest : public CliTest {
 protected:
  // Starts quorvel-push with `args` (UTF-8); its output goes to files in the test's folder.
  Child Start(const std::vector<std::string>& args, const std::string& name) {
    const std::filesystem::path out = dir_ / (name + ".out");
    const std::filesystem::path err = dir_ / (name + ".err");
#ifdef _WIN32
    std::wstring commandLine = Quoted(QUORVEL_PUSH_EXE);
    for (const std::string& a : args) commandLine += L" " + Quoted(a);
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
    std::vector<std::string> all;
    // A program of another architecture runs through its emulator (no binfmt handler assumed).
    if (const std::string emulator = QUORVEL_PUSH_EMULATOR; !emulator.empty()) {
      all.push_back(emulator);
    }
    all.push_back(QUORVEL_PUSH_EXE);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return pid;
#endif
  }

  static bool Kill(Child child) {
#ifdef _WIN32
    return TerminateProcess(child, kKilled) != 0;
#else
    return kill(child, SIGKILL) == 0;
#endif
  }

  static int Wait(Child child) {
#ifdef _WIN32
    if (child == nullptr) return -1;
    EXPECT_EQ(WaitForSingleObject(child, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(child, &code));
    CloseHandle(child);
    return static_cast<int>(code);
#else
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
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
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "";
          return 0;
        },
        &state.integrity, nullptr);
    sqlite3_exec(
        db, "SELECT outcome, count(*) FROM attempts GROUP BY outcome",
        [](void* out, int, char** values, char**) {
          (*static_cast<std::map<std::string, int>*>(out))[values[0]] = std::atoi(values[1]);
          return 0;
        },
        &state.outcomes, nullptr);
    sqlite3_close(db);
    return state;
  }
};

TEST_F(CliProcessTest, KilledMidRunKeepsEveryFinishedAttempt) {
  const std::string links = File("links.txt", LinkLines(0, 20));
  // One connection keeps every finished attempt. With two, the history keeps the links' order,
  // so a reply that came while the link before it was still unanswered may be lost with it.
  for (const char* connections : {"1", "2"}) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Db() + suffix);
    {
      FakeBaiduApi api(100);
      api.StallAfter(5);  // the 6th request never gets its answer
      const Child child =
          Start({"--links", links, "--api", api.Api(), "--db", Db(), "--connections", connections},
                "killed");
      ASSERT_TRUE(api.Server().WaitForRequests(6, 60000));
      ASSERT_TRUE(Kill(child));
      EXPECT_EQ(Wait(child), kKilled);
    }
    const DbState state = Inspect();
    EXPECT_EQ(state.integrity, "ok");
    const int kept = state.outcomes.contains("accepted") ? state.outcomes.at("accepted") : 0;
    if (std::string(connections) == "1") {
      EXPECT_EQ(state.outcomes, (std::map<std::string, int>{{"accepted", 5}}));
    } else {
      // How many replies the client had read when it was killed is timing; what it kept is
      // whole and all accepted, and the next run sends exactly the rest.
      EXPECT_LE(kept, 5);
      EXPECT_LE(state.outcomes.size(), 1u);
    }

    // The next run skips what was kept and sends the rest.
    FakeBaiduApi api(100);
    const Child next = Start({"--links", links, "--api", api.Api(), "--db", Db()}, "next");
    EXPECT_EQ(Wait(next), kExitOk) << Log("next");
    EXPECT_EQ(api.Server().RequestCount(), static_cast<std::size_t>(20 - kept));
    EXPECT_EQ(Inspect().outcomes, (std::map<std::string, int>{{"accepted", 20}}));
  }
}

#ifndef _WIN32
TEST_F(CliProcessTest, HugeRepliesOnEveryConnectionCostNoMemory) {
  // Every request is answered by a 200 MB body; eight of them are read at once.
  constexpr std::uint64_t kBody = std::uint64_t{200} << 20;
  test::LoopbackServer api([](const test::RecordedRequest&) {
    return test::Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBody) +
                                "\r\nConnection: close\r\n\r\n",
                       .fill = kBody};
  });
  const std::string links = File("links.txt", LinkLines(0, 16));
  const Child child =
      Start({"--links", links, "--api", api.Url("/urls?site=www.example.com&token=good"), "--db",
             Db(), "--connections", "8", "--retries", "0", "--json"},
            "huge");
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitRefused) << Log("huge");
  // ru_maxrss is in KiB: the run's peak stays far below a single reply.
  EXPECT_LT(usage.ru_maxrss, 60 * 1024) << "peak RSS KiB";
  EXPECT_EQ(api.RequestCount(), 16u);
  EXPECT_GE(api.FillBytesSent(), std::uint64_t{16} << 20);  // at least what was kept of each
  const std::string out = Output("huge");
  std::size_t cut = 0;
  for (std::size_t at = out.find(R"("reason":"too_large")"); at != std::string::npos;
       at = out.find(R"("reason":"too_large")", at + 1)) {
    ++cut;
  }
  EXPECT_EQ(cut, 16u) << out;
}
#endif

#ifndef _WIN32
TEST_F(CliProcessTest, WithoutProxyOptionTheEnvironmentsProxyIsUsedAsCurlReadsIt) {
  test::LoopbackProxy proxy(test::ProxyKind::kHttp);
  FakeBaiduApi api(100);
  const std::string apiAddress = "127.0.0.1:" + std::to_string(api.Server().Port());
  const std::string links = File("links.txt", LinkLines(0, 1));
  const struct {
    const char* noProxy;
    bool proxied;
  } cases[] = {{"", true}, {"127.0.0.1", false}};
  for (const auto& c : cases) {
    const std::size_t before = proxy.Destinations().size();
    {
      const test::ScopedEnvironment environment{
          {"http_proxy", proxy.Url()}, {"no_proxy", c.noProxy}, {"NO_PROXY", c.noProxy}};
      const Child child =
          Start({"--links", links, "--api", api.Api(), "--db", Db(), "--force"}, "environment");
      EXPECT_EQ(Wait(child), kExitOk) << c.noProxy << Log("environment");
    }
    const std::vector<std::string> destinations = proxy.Destinations();
    EXPECT_EQ(destinations.size() - before, c.proxied ? 1u : 0u) << c.noProxy;
    if (c.proxied && !destinations.empty()) {
      EXPECT_EQ(destinations.back(), apiAddress);
    }
  }
  EXPECT_EQ(api.AcceptedLinks(), 2u);
}
#endif

TEST_F(CliProcessTest, TwoRunsAtOnceOnOneDatabaseBothFinish) {
  FakeBaiduApi api(10000);
  const std::string first = File("first.txt", LinkLines(0, 300));
  const std::string second = File("second.txt", LinkLines(300, 600));
  // A fresh database: both create it and switch it to WAL at the same moment.
  const Child a = Start({"--links", first, "--api", api.Api(), "--db", Db()}, "a");
  const Child b = Start({"--links", second, "--api", api.Api(), "--db", Db(), "--batch", "7"}, "b");
  EXPECT_EQ(Wait(a), kExitOk) << Log("a");
  EXPECT_EQ(Wait(b), kExitOk) << Log("b");
  const DbState state = Inspect();
  EXPECT_EQ(state.integrity, "ok");
  EXPECT_EQ(state.outcomes, (std::map<std::string, int>{{"accepted", 600}}));
}

TEST_F(CliProcessTest, VersionAndHelp) {
  EXPECT_EQ(Wait(Start({"--version"}, "version")), kExitOk);
  EXPECT_EQ(Wait(Start({"--help"}, "help")), kExitOk);
  EXPECT_EQ(Wait(Start({"--nope"}, "usage")), kExitUsage);
}

// Arguments reach the program whole: on Windows as UTF-16, so a Chinese folder, file name and
// rule work; output redirected to a file is UTF-8.
TEST_F(CliProcessTest, ChinesePathsAndRuleWork) {
  FakeBaiduApi api(10);
  Serve("/list.html",
        Gbk("<li>文章：<a href=\"/甲.html\">一</a></li><li>广告：<a href=\"/ad.html\">"
            "二</a></li>"));
  const std::filesystem::path site = dir_ / platform::PathFromUtf8("站点");
  std::filesystem::create_directory(site);
  std::ofstream(site / "info.ini", std::ios::binary)
      << SettingsFileText({.collectUrl = SiteUrl("/list.html"),
                           .mainDomain = "http://www.example.com",
                           .webmasterApi = api.Api(),
                           .collectRule = Gbk("文章：<a href=\"(.*?)\">")});
  const std::string config = platform::Utf8FromPath(site / "info.ini");
  const Child fromConfig = Start({"--config", config, "--json"}, "config");
  EXPECT_EQ(Wait(fromConfig), kExitOk) << Log("config");
  ASSERT_EQ(api.Server().RequestCount(), 1u);
  EXPECT_EQ(api.Server().Requests()[0].body, Gbk("http://www.example.com/甲.html"));
  EXPECT_NE(Output("config").find("\"http://www.example.com/甲.html\""), std::string::npos)
      << Output("config");
  // The history went beside the settings, into the Chinese folder.
  EXPECT_TRUE(std::filesystem::exists(site / "quorvel-history.db"));

  const std::filesystem::path links = dir_ / platform::PathFromUtf8("链接.txt");
  std::ofstream(links, std::ios::binary) << "http://www.example.com/页面.html\n";
  const Child fromLinks =
      Start({"--links", platform::Utf8FromPath(links), "--api", api.Api(), "--db", Db(), "--json"},
            "links");
  EXPECT_EQ(Wait(fromLinks), kExitOk) << Log("links");
  ASSERT_EQ(api.Server().RequestCount(), 2u);
  EXPECT_EQ(api.Server().Requests()[1].body, "http://www.example.com/页面.html");
  EXPECT_NE(Output("links").find("http://www.example.com/页面.html"), std::string::npos)
      << Output("links");
}

}  // namespace
}  // namespace quorvel::cli
