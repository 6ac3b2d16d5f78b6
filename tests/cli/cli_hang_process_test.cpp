// The real quorvel-push against what would hold it for ever: servers that trickle, a FIFO where a
// file belongs, links from a pipe nobody writes to. Every run must end by itself; the bound below
// only keeps a broken build from hanging the suite.
#include <sys/stat.h>

#include <set>
#include <thread>

#include "cli/cli_process_fixture.h"

namespace quorvel::cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

#ifndef _WIN32
// How a child ended: its exit code, or -1 for a death by signal (a handler not yet installed), or
// -2 when it had to be killed after `limit`.
int Ended(Child child, seconds limit) {
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + limit;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the child has its handler for `signal` in place (/proc's SigCgt mask).
bool Catches(Child child, int signal) {
  const std::filesystem::path status = "/proc/" + std::to_string(child) + "/status";
  const auto until = std::chrono::steady_clock::now() + seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(status);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("SigCgt:")) continue;
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      if ((caught >> (signal - 1) & 1) != 0) return true;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

// Waits until the child's main thread waits in poll(), as it does reading a silent pipe of links
// (by then every handler is in place). Under qemu-user /proc's SigCgt shows the emulator's own
// handlers from its first instant, so only this tells that the program itself is ready there.
bool WaitsInPoll(Child child) {
  const std::filesystem::path wchan = "/proc/" + std::to_string(child) + "/wchan";
  const auto until = std::chrono::steady_clock::now() + seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(wchan);
    std::string where;
    std::getline(in, where);
    if (where.find("poll") != std::string::npos) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return false;
}

// Headers at once, then 16 bytes every 200 ms for as long as anyone reads: never silent for a
// second, far below 1 KiB a second.
test::Reply Trickle() {
  return test::Reply{.bytes = "HTTP/1.1 200 OK\r\n\r\n",
                     .chunkSize = 16,
                     .chunkDelayMs = 200,
                     .fill = test::Reply::kEndless};
}

// A trickling engine or source: the low-speed limit ends a request by itself; a signal or a
// passed deadline ends it after the stop's grace. Either way the summary is printed, and a
// submission cut off by the stop is recorded not sent, reason timeout.
TEST_F(CliProcessTest, ATricklingServerNeverHoldsTheRun) {
  test::LoopbackServer trickle([](const test::RecordedRequest&) { return Trickle(); });
  FakeBaiduApi api(100);
  const std::string links = File("links.txt", LinkLines(0, 1));
  const std::vector<std::string> toTrickle = {"--links", links, "--api", trickle.Url("/api")};
  const std::vector<std::string> fromTrickle = {"--sitemap", trickle.Url("/sitemap.xml"), "--api",
                                                api.Api()};
  const struct {
    const char* what;
    std::vector<std::string> args;
    int signal;  // sent once the server has the request; 0: none
    int code;
    const char* outcome;  // of the link sent to the trickle; none: the source trickles
  } cases[] = {
      {"the low-speed limit", {"--timeout", "1", "--retries", "0"}, 0, kExitRefused, "failed"},
      {"SIGTERM", {"--timeout", "600"}, SIGTERM, kExitTerminated, "not_sent"},
      {"SIGINT", {"--timeout", "600"}, SIGINT, kExitInterrupted, "not_sent"},
      {"--deadline", {"--timeout", "600", "--deadline", "2s"}, 0, kExitRefused, "not_sent"},
      {"SIGTERM while a source trickles", {"--timeout", "600"}, SIGTERM, kExitTerminated, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Db() + suffix);
    std::vector<std::string> args = c.outcome != nullptr ? toTrickle : fromTrickle;
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--db", Db(), "--json"});
    const std::size_t before = trickle.RequestCount();
    const Child child = Start(args, "trickle");
    if (c.signal != 0) {
      ASSERT_TRUE(trickle.WaitForRequests(before + 1, 60000));
      ASSERT_TRUE(Signal(child, c.signal));
    }
    ASSERT_EQ(Ended(child, seconds(120)), c.code) << Log("trickle");
    const CliResult result{.out = Output("trickle")};
    const nlohmann::json summary = result.Summary();
    ASSERT_TRUE(summary.is_object()) << result.out << Log("trickle");
    EXPECT_EQ(summary["exit_code"], c.code);
    if (c.outcome == nullptr) {
      EXPECT_EQ(api.Server().RequestCount(), 0u);
      continue;
    }
    ASSERT_EQ(result.Links().size(), 1u) << result.out;
    EXPECT_EQ(result.Links()[0]["outcome"], c.outcome) << result.out;
    EXPECT_EQ(result.Links()[0]["reason"], "timeout") << result.out;
    EXPECT_EQ(Inspect().outcomes, (std::map<std::string, int>{{c.outcome, 1}}));
  }
}

// A FIFO where a file is expected is refused at once, by name, as an unreadable file is; no
// writer is waited for.
TEST_F(CliProcessTest, AFifoForAFileIsRefused) {
  const std::filesystem::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FakeBaiduApi api(100);
  const std::string links = File("links.txt", LinkLines(0, 1));
  const struct {
    std::vector<std::string> args;
    const char* words;
  } cases[] = {
      {{"--config", fifo.string()}, "cannot read the settings file"},
      {{"--sites", fifo.string()}, "cannot read the sites file"},
      {{"--google-key", fifo.string()}, "cannot read the Google service-account key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = {"--links", links, "--api", api.Api(), "--db", Db()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(Ended(Start(args, "fifo"), seconds(60)), kExitUsage) << Log("fifo");
    EXPECT_NE(Log("fifo").find(c.words), std::string::npos) << Log("fifo");
    EXPECT_NE(Log("fifo").find(fifo.string() + ": not a regular file"), std::string::npos)
        << Log("fifo");
  }
  EXPECT_EQ(api.Server().RequestCount(), 0u);
}

// Links from a pipe wait for its writer, but the first signal still ends the run with its code
// and summary.
TEST_F(CliProcessTest, ASignalEndsTheWaitForAPipeOfLinks) {
  const std::filesystem::path fifo = dir_ / "links.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FakeBaiduApi api(100);
  for (const bool standardInput : {false, true}) {
    SCOPED_TRACE(standardInput ? "--links -" : "--links FIFO");
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe), 0);  // its write end stays open and silent
    const Child child = Start({"--links", standardInput ? "-" : fifo.string(), "--api", api.Api(),
                               "--db", Db(), "--json"},
                              "piped", {.inFd = standardInput ? pipe[0] : -1});
    ASSERT_TRUE(Catches(child, SIGTERM));
    ASSERT_TRUE(WaitsInPoll(child));
    ASSERT_TRUE(Signal(child, SIGTERM));
    EXPECT_EQ(Ended(child, seconds(60)), kExitTerminated) << Log("piped");
    close(pipe[0]);
    close(pipe[1]);
    const CliResult result{.out = Output("piped")};
    ASSERT_TRUE(result.Summary().is_object()) << result.out << Log("piped");
    EXPECT_NE(result.Summary()["stop_reason"].get<std::string>().find("SIGTERM"),
              std::string::npos);
  }
  EXPECT_EQ(api.Server().RequestCount(), 0u);
}
#endif

}  // namespace
}  // namespace quorvel::cli
