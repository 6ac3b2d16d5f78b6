// The real quorvel-push, started as a process: killed in the middle of a run it keeps every
// finished attempt in a sound database; two runs at once on one database both finish.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/cli_fixture.h"
#include "cli/link_outcome.h"

extern char** environ;

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;

class CliProcessTest : public CliTest {
 protected:
  // Starts quorvel-push with `args`; its output goes to files in the test's folder.
  pid_t Start(const std::vector<std::string>& args, const std::string& name) {
    std::vector<std::string> all;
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
    const std::string out = (dir_ / (name + ".out")).string();
    const std::string err = (dir_ / (name + ".err")).string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return pid;
  }

  // What a started run wrote on stderr.
  std::string Log(const std::string& name) const {
    std::ifstream in(dir_ / (name + ".err"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static int Wait(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
      const pid_t pid =
          Start({"--links", links, "--api", api.Api(), "--db", Db(), "--connections", connections},
                "killed");
      ASSERT_TRUE(api.Server().WaitForRequests(6, 60000));
      ASSERT_EQ(kill(pid, SIGKILL), 0);
      EXPECT_EQ(Wait(pid), 128 + SIGKILL);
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
    const pid_t pid = Start({"--links", links, "--api", api.Api(), "--db", Db()}, "next");
    EXPECT_EQ(Wait(pid), kExitOk) << Log("next");
    EXPECT_EQ(api.Server().RequestCount(), static_cast<std::size_t>(20 - kept));
    EXPECT_EQ(Inspect().outcomes, (std::map<std::string, int>{{"accepted", 20}}));
  }
}

TEST_F(CliProcessTest, TwoRunsAtOnceOnOneDatabaseBothFinish) {
  FakeBaiduApi api(10000);
  const std::string first = File("first.txt", LinkLines(0, 300));
  const std::string second = File("second.txt", LinkLines(300, 600));
  // A fresh database: both create it and switch it to WAL at the same moment.
  const pid_t a = Start({"--links", first, "--api", api.Api(), "--db", Db()}, "a");
  const pid_t b = Start({"--links", second, "--api", api.Api(), "--db", Db(), "--batch", "7"}, "b");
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

}  // namespace
}  // namespace quorvel::cli
