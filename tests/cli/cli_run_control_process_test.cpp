// The real quorvel-push ended from outside, by its deadline and by a full disk; what it writes
// when no terminal reads it; the language it speaks.
#include <set>
#include <thread>

#include "cli/cli_process_fixture.h"

#ifndef _WIN32
#include <cstdlib>
#endif

namespace quorvel::cli {
namespace {

using std::chrono::milliseconds;

#ifndef _WIN32
// A signal mid-run: the requests on their way finish and are recorded as answered, a retry
// waiting for its turn is not sent, nothing new starts, the summary is printed, and the code
// says which signal it was.
TEST_F(CliProcessTest, ASignalMidRunEndsItCleanly) {
  const std::string links = File("links.txt", LinkLines(0, 20));
  const std::string waiting = "http://www.example.com/p4";  // answered 503: its retry waits
  std::set<std::string> later;                              // held, one per other connection
  for (int i = 5; i < 20; ++i) later.insert("http://www.example.com/p" + std::to_string(i));
  const struct {
    int signal;
    int code;
    const char* connections;
    std::size_t held;  // requests on their way when the signal comes
  } cases[] = {
      {SIGTERM, kExitTerminated, "1", 0},
      {SIGINT, kExitInterrupted, "1", 0},
      {SIGTERM, kExitTerminated, "3", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + " over " + c.connections);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Db() + suffix);
    FakeBaiduApi api(100);
    api.ReplyTo(waiting, test::Reply::Http("503 Service Unavailable", "", "Retry-After: 300\r\n"));
    api.Hold(later);
    const Child child = Start({"--links", links, "--api", api.Api(), "--db", Db(), "--json",
                               "--connections", c.connections},
                              "signalled");
    // Every connection is busy, whatever order the requests came in: one waits to retry, the
    // others for their replies.
    ASSERT_TRUE(api.Server().WaitForRequests(5, 60000));
    ASSERT_TRUE(api.WaitForHeld(c.held, milliseconds(60000)));
    ASSERT_TRUE(Signal(child, c.signal));
    // Over several connections a link's attempts are recorded once its retries are over, so the
    // failed one shows that the retry's wait has ended: the run has seen the stop, and only then
    // do the held replies come. (Over one, the attempt is recorded at once and nothing is held.)
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Inspect().outcomes["failed"] == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_EQ(Inspect().outcomes["failed"], 1) << "the stop never ended the retry's wait";
    api.Release();
    EXPECT_EQ(Wait(child), c.code) << Log("signalled");
    EXPECT_EQ(api.Server().RequestCount(), 5 + c.held);
    CliResult result{.out = Output("signalled")};
    const nlohmann::json summary = result.Summary();
    ASSERT_TRUE(summary.is_object()) << result.out;
    EXPECT_EQ(summary["accepted"], 4 + c.held);
    EXPECT_EQ(summary["failed"], 1);
    EXPECT_EQ(summary["not_sent"], 15 - c.held);
    EXPECT_EQ(summary["exit_code"], c.code);
    EXPECT_NE(
        summary["stop_reason"].get<std::string>().find(c.signal == SIGINT ? "SIGINT" : "SIGTERM"),
        std::string::npos);
    EXPECT_EQ(Inspect().outcomes,
              (std::map<std::string, int>{{"accepted", int(4 + c.held)}, {"failed", 1}}));
  }
}

// A full disk, made by a file size limit: the link whose attempt could not be written was still
// accepted by the engine and says so, in its line and in the summary, with the write error.
TEST_F(CliProcessTest, AFullDiskNeverHidesAnAcceptedLink) {
  for (const char* connections : {"1", "3"}) {
    SCOPED_TRACE(connections);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Db() + suffix);
    FakeBaiduApi api(1000);
    // The database exists; the limit then leaves room for a few of the next run's writes.
    const std::string first = File("first.txt", LinkLines(100, 101));
    ASSERT_EQ(Wait(Start({"--links", first, "--api", api.Api(), "--db", Db()}, "first")), kExitOk);
    const std::string links = File("links.txt", LinkLines(0, 40));
    const Child child = Start(
        {"--links", links, "--api", api.Api(), "--db", Db(), "--json", "--connections",
         connections},
        "full", {.wrapper = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$@\"", "sh"}});
    EXPECT_EQ(Wait(child), kExitUsage) << Log("full");
    const CliResult result{.out = Output("full")};
    const nlohmann::json summary = result.Summary();
    ASSERT_TRUE(summary.is_object()) << result.out << Log("full");
    const std::size_t accepted = api.AcceptedLinks() - 1;  // the first run's link
    ASSERT_GT(accepted, 0u);
    ASSERT_LT(accepted, 40u) << "the limit never stopped a write";
    EXPECT_EQ(summary["accepted"], accepted);
    EXPECT_EQ(summary["not_sent"], 40 - accepted);
    EXPECT_GT(summary["accepted_not_in_history"].get<std::size_t>(), 0u);
    EXPECT_FALSE(summary["history_error"].get<std::string>().empty());
    std::size_t acceptedLines = 0;
    for (const nlohmann::json& link : result.Links())
      acceptedLines += link["outcome"] == "accepted";
    EXPECT_EQ(acceptedLines, accepted);
    EXPECT_NE(Log("full").find("missing from the history"), std::string::npos) << Log("full");
    const DbState state = Inspect();
    EXPECT_EQ(state.integrity, "ok");
    EXPECT_EQ(state.outcomes.at("accepted") - 1 + summary["accepted_not_in_history"].get<int>(),
              int(accepted));
  }
}

// Without a terminal the log starts with when and what; on a terminal the progress bar is
// enough.
TEST_F(CliProcessTest, ALogStartsWithTheRunsTimeAndWhatItSends) {
  FakeBaiduApi api(100);
  const std::string links = File("links.txt", LinkLines(0, 3));
  ASSERT_EQ(Wait(Start({"--links", links, "--api", api.Api(), "--db", Db()}, "log",
                       {.environment = {"TZ=Asia/Shanghai"}})),
            kExitOk);
  const std::string log = Log("log");
  const std::string first = log.substr(0, log.find('\n'));
  EXPECT_TRUE(first.starts_with("quorvel-push 20")) << log;
  EXPECT_NE(first.find(" CST (UTC+08:00): baidu; 3 links"), std::string::npos) << log;

  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(side, 0);
  const std::string more = File("more.txt", LinkLines(3, 6));
  const Child child =
      Start({"--links", more, "--api", api.Api(), "--db", Db()}, "tty", {.errFd = side});
  EXPECT_EQ(Wait(child), kExitOk);
  close(side);
  std::string shown;
  char buffer[4096];
  for (ssize_t got = 0; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  close(terminal);
  EXPECT_NE(shown.find("3/3"), std::string::npos) << shown;  // the progress bar
  EXPECT_EQ(shown.find("quorvel-push 20"), std::string::npos) << shown;
}

TEST_F(CliProcessTest, SpeaksTheLocalesLanguage) {
  const struct {
    std::vector<std::string> environment;
    const char* start;
  } cases[] = {
      {{"LC_ALL=", "LC_MESSAGES=", "LANG=zh_CN.UTF-8"}, "用法："},
      {{"LC_ALL=C", "LC_MESSAGES=", "LANG=zh_CN.UTF-8"}, "Usage:"},
      {{"LC_ALL=", "LC_MESSAGES=zh_TW.UTF-8", "LANG=en_US.UTF-8"}, "用法："},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wait(Start({"--help"}, "help", {.environment = c.environment})), kExitOk);
    EXPECT_TRUE(Output("help").starts_with(c.start)) << c.environment[2] << Output("help");
  }
}
#endif

// --deadline with the real clock: replies that take a while, a deadline that comes first.
TEST_F(CliProcessTest, TheDeadlineLeavesTheRestNotSent) {
  FakeBaiduApi api(100);
  api.DelayReplies(milliseconds(300));  // 20 links would take 6 s
  const std::string links = File("links.txt", LinkLines(0, 20));
  const Child child = Start({"--links", links, "--api", api.Api(), "--db", Db(), "--json",
                             "--deadline", "2s", "--connections", "1"},
                            "deadline");
  EXPECT_EQ(Wait(child), kExitRefused) << Log("deadline");
  const CliResult result{.out = Output("deadline")};
  const nlohmann::json summary = result.Summary();
  ASSERT_TRUE(summary.is_object()) << result.out;
  const std::size_t sent = api.Server().RequestCount();
  EXPECT_LT(sent, 20u);
  EXPECT_EQ(summary["accepted"], sent);
  EXPECT_EQ(summary["not_sent"], 20 - sent);
  EXPECT_EQ(Inspect().outcomes, (std::map<std::string, int>{{"accepted", int(sent)}}));
}

}  // namespace
}  // namespace quorvel::cli
