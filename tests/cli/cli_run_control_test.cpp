// quorvel-push in-process: a run stopped by its deadline or from outside, the log's first line,
// text from outside shown with its control characters escaped, the summary in Chinese.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "cli/run_stop.h"
#include "engines/link_outcome.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::Reply;

class CliRunControlTest : public CliTest {};

// The test's clock moves a minute per request the API has answered.
TEST_F(CliRunControlTest, TheDeadlineLeavesTheRestNotSent) {
  for (const char* connections : {"1", "4"}) {
    SCOPED_TRACE(connections);
    std::filesystem::remove(Db());
    FakeBaiduApi api(100);
    RunStop stop([&api] {
      return std::chrono::steady_clock::time_point{} +
             std::chrono::minutes(api.Server().RequestCount());
    });
    stop_ = &stop;
    const CliResult r = Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--json",
                             "--deadline", "3m", "--connections", connections},
                            LinkLines(0, 20));
    EXPECT_EQ(r.code, kExitRefused) << r.err;
    const std::size_t sent = api.Server().RequestCount();
    if (std::string(connections) == "1") {
      EXPECT_EQ(sent, 3u);
    } else {
      EXPECT_GE(sent, 3u);
      EXPECT_LT(sent, 20u);
    }
    const nlohmann::json summary = r.Summary();
    EXPECT_EQ(summary["accepted"], sent);
    EXPECT_EQ(summary["not_sent"], 20 - sent);
    EXPECT_EQ(summary["stop_reason"], "the deadline (--deadline) passed");
    const std::vector<std::string> outcomes = r.Outcomes();
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "accepted"), sent);
  }
}

// A signal as the 4th request arrives: that one and any others on their way are answered and
// kept; nothing new starts.
TEST_F(CliRunControlTest, AStopFromOutsideLetsTheRequestsOnTheirWayFinish) {
  const struct {
    StopCause cause;
    int code;
    const char* connections;
  } cases[] = {
      {StopCause::Terminate, kExitTerminated, "1"},
      {StopCause::Interrupt, kExitInterrupted, "1"},
      {StopCause::Interrupt, kExitInterrupted, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connections);
    std::filesystem::remove(Db());
    FakeBaiduApi api(100);
    RunStop stop;
    stop_ = &stop;
    api.OnRequest([&stop, &c](std::size_t arrived) {
      if (arrived == 4) stop.Request(c.cause);
    });
    const CliResult r = Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--json",
                             "--connections", c.connections, "--retries", "0"},
                            LinkLines(0, 20));
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::size_t sent = api.Server().RequestCount();
    EXPECT_GE(sent, 4u);
    EXPECT_LT(sent, 20u);
    if (std::string(c.connections) == "1") {
      EXPECT_EQ(sent, 4u);
    }
    const nlohmann::json summary = r.Summary();
    EXPECT_EQ(summary["accepted"], sent);
    EXPECT_EQ(summary["not_sent"], 20 - sent);
    EXPECT_EQ(summary["exit_code"], c.code);
    // The history has every answered request: the next run sends only the rest.
    stop_ = nullptr;
    const CliResult next =
        Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--json"}, LinkLines(0, 20));
    EXPECT_EQ(next.code, kExitOk);
    EXPECT_EQ(next.Summary()["skipped"], sent);
  }
}

// Without a terminal the log begins with the local time, zone and offset, the engines and how
// many links; on a terminal it does not.
TEST_F(CliRunControlTest, ALogStartsWithWhenAndWhat) {
  FakeBaiduApi api(100);
  env_["QUORVEL_INDEXNOW_KEY"] = "0123456789abcdef";
  const CliResult dry = Run({"--links", "-", "--dry-run", "--api", api.Api()}, LinkLines(0, 3));
  EXPECT_EQ(dry.err.substr(0, dry.err.find('\n')),
            "quorvel-push 2023-11-15 06:13:20 CST (UTC+08:00): dry run; 3 links")
      << dry.err;
  env_.clear();
  const CliResult logged = Run({"--links", "-", "--api", api.Api(), "--db", Db()}, LinkLines(0, 3));
  EXPECT_EQ(logged.err.substr(0, logged.err.find('\n')),
            "quorvel-push 2023-11-15 06:13:20 CST (UTC+08:00): baidu; 3 links")
      << logged.err;
  terminal_ = true;
  const CliResult shown =
      Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--force"}, LinkLines(0, 3));
  EXPECT_EQ(shown.code, kExitOk);
  EXPECT_NE(shown.err.find("3/3"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.find("quorvel-push 20"), std::string::npos) << shown.err;
}

// An engine's message and a link with escape sequences reach the log as text; --json escapes
// them as JSON does.
TEST_F(CliRunControlTest, ControlCharactersFromOutsideAreShownAsEscapes) {
  FakeBaiduApi api(100);
  api.ScriptNext(Reply::Http("400 Bad Request",
                             R"({"error":400,"message":"bad \u001b[2J\u001b]0;owned\u0007 link"})",
                             "Content-Type: application/json\r\n"));
  const std::string links = "http://www.example.com/a\x1b[31m\n";
  const CliResult text = Run({"--links", "-", "--api", api.Api(), "--db", Db()}, links);
  EXPECT_EQ(text.err.find('\x1b'), std::string::npos) << text.err;
  EXPECT_EQ(text.err.find('\x07'), std::string::npos) << text.err;
  EXPECT_NE(text.err.find("bad \\x1b[2J\\x1b]0;owned\\x07 link"), std::string::npos) << text.err;
  // The link's own control character is escaped in its normal form.
  EXPECT_NE(text.err.find("http://www.example.com/a%1B[31m"), std::string::npos) << text.err;

  api.ScriptNext(Reply::Http("400 Bad Request", R"({"error":400,"message":"bad \u001b[2J"})",
                             "Content-Type: application/json\r\n"));
  const CliResult json =
      Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--json", "--force"}, links);
  ASSERT_EQ(json.Links().size(), 1u) << json.out;
  EXPECT_EQ(json.Links()[0]["message"], "HTTP 400: bad \x1b[2J");  // the text as it came
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\\u001b[2J"), std::string::npos) << json.out;
}

// In Chinese: the summary and the messages; the outcome codes of each line stay as they are.
TEST_F(CliRunControlTest, SpeaksChineseWhenAsked) {
  FakeBaiduApi api(100);
  language_ = Language::Chinese;
  const CliResult r = Run({"--links", "-", "--api", api.Api(), "--db", Db()}, LinkLines(0, 2));
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_NE(r.out.find("已接受"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("剩余配额"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("accepted http://www.example.com/p0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 个链接"), std::string::npos) << r.err;
  const CliResult bad = Run({"--bogus"});
  EXPECT_EQ(bad.err, "quorvel-push: 不认识的选项“--bogus”\n运行“quorvel-push --help”查看用法。\n");
  language_ = Language::English;
  EXPECT_NE(Run({"--bogus"}).err.find("unknown option"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::cli
