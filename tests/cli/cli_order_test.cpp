// quorvel-push's order and budget across runs against a loopback site and API: newest first,
// --max leaving the rest for the next run, --dry-run telling each link's date and place, a spent
// quota remembered until the engine's midnight, and failing engines paused between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#if !defined(_WIN32)
#include <time.h>
#endif

#include "cli/cli_fixture.h"
#include "engines/link_outcome.h"
#include "support/scoped_environment.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::Reply;
using Outcomes = std::vector<std::string>;

constexpr std::int64_t kJune2024 = 1'717'200'000;     // 2024-06-01T00:00:00Z
constexpr std::int64_t kJan15th2024 = 1'705'276'800;  // 2024-01-15T00:00:00Z
constexpr std::int64_t kCstMidnight = 1'797'177'600;  // 2026-12-14T00:00:00+08:00

class CliOrderTest : public CliTest {
 protected:
  CliOrderTest() {
    // p0..p4 with their dates; p1 and p4 are undated.
    Serve("/sitemap.xml", R"(<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">
        <url><loc>http://www.example.com/p0</loc><lastmod>2024-01-01</lastmod></url>
        <url><loc>http://www.example.com/p1</loc></url>
        <url><loc>http://www.example.com/p2</loc><lastmod>2024-03-01T08:00:00+08:00</lastmod></url>
        <url><loc>http://www.example.com/p3</loc><lastmod>2024-02-01</lastmod></url>
        <url><loc>http://www.example.com/p4</loc><lastmod>someday</lastmod></url>
      </urlset>)");
    now_ = kJune2024;
  }

  CliResult Push(const FakeBaiduApi& api, std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "--sitemap", SiteUrl("/sitemap.xml"), "--api", api.Api(), "--db", Db(), "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
};

// Each link object's name and outcome: "p2 accepted".
Outcomes Sent(const CliResult& r) {
  Outcomes out;
  for (const nlohmann::json& link : r.Links()) {
    const std::string shown = link["link"];
    out.push_back(shown.substr(shown.rfind('/') + 1) + " " + std::string(link["outcome"]));
  }
  return out;
}

TEST_F(CliOrderTest, MaxLeavesTheRestToTheNextRunWhichSendsItFirst) {
  FakeBaiduApi api(100);
  const CliResult first = Push(api, {"--max", "2"});
  EXPECT_EQ(first.code, kExitOk) << first.err;
  EXPECT_EQ(Sent(first),
            (Outcomes{"p2 accepted", "p3 accepted", "p0 not_sent", "p1 not_sent", "p4 not_sent"}));
  EXPECT_EQ(first.Links()[2]["message"], "left for the next run (--max 2)");
  EXPECT_EQ(first.Links()[0]["date"], "2024-03-01T00:00:00Z");
  ASSERT_EQ(api.Server().RequestCount(), 2u);
  EXPECT_EQ(api.Server().Requests()[0].body, "http://www.example.com/p2");

  // The next run, the same day: what was left goes first, what was accepted is skipped.
  const CliResult second = Push(api, {"--max", "2"});
  EXPECT_EQ(Sent(second),
            (Outcomes{"p2 skipped", "p3 skipped", "p0 accepted", "p1 accepted", "p4 not_sent"}));
  const CliResult third = Push(api, {"--max", "2"});
  EXPECT_EQ(Sent(third),
            (Outcomes{"p0 skipped", "p1 skipped", "p2 skipped", "p3 skipped", "p4 accepted"}));
  EXPECT_EQ(api.Server().RequestCount(), 5u);

  // The quota does the same as --max: what it leaves goes first next time.
  FakeBaiduApi small(2);
  const std::string db = Db() + "-quota";
  const CliResult spent =
      Run({"--sitemap", SiteUrl("/sitemap.xml"), "--api", small.Api(), "--db", db, "--json"});
  EXPECT_EQ(spent.code, kExitQuota);
  EXPECT_EQ(Sent(spent),
            (Outcomes{"p2 accepted", "p3 accepted", "p0 not_sent", "p1 not_sent", "p4 not_sent"}));
}

TEST_F(CliOrderTest, DryRunShowsTheOrderEachDateAndWhy) {
  FakeBaiduApi api(100);
  now_ = kJan15th2024;
  ASSERT_EQ(Run({"--links", "-", "--api", api.Api(), "--db", Db()},
                "http://www.example.com/p0\nhttp://www.example.com/p3\n")
                .code,
            kExitOk);
  now_ = kJune2024;
  const CliResult text =
      Run({"--sitemap", SiteUrl("/sitemap.xml"), "--api", api.Api(), "--db", Db(), "--dry-run"});
  EXPECT_EQ(text.code, kExitOk) << text.err;
  EXPECT_EQ(text.out,
            "http://www.example.com/p2\t2024-03-01\tnew\n"
            "http://www.example.com/p1\tundated\tnew, undated\n"
            "http://www.example.com/p4\tundated\tnew, undated\n"
            "http://www.example.com/p3\t2024-02-01\tchanged since acceptance on 2024-01-15\n"
            "http://www.example.com/p0\t2024-01-01\tre-send, accepted 2024-01-15\n");
  const CliResult json = Push(api, {"--dry-run", "--resubmit-after", "365", "--max", "3"});
  ASSERT_EQ(json.Links().size(), 5u);
  EXPECT_EQ(json.Links()[0], (nlohmann::json{{"link", "http://www.example.com/p0"},
                                             {"outcome", "skipped"},
                                             {"http_status", 0},
                                             {"message", ""},
                                             {"attempts", 0},
                                             {"reason", ""},
                                             {"date", "2024-01-01T00:00:00Z"},
                                             {"engine", "baidu"}}));
  EXPECT_EQ(json.Links()[3], (nlohmann::json{{"link", "http://www.example.com/p4"},
                                             {"outcome", "would_send"},
                                             {"date", nullptr},
                                             {"placement", "new"},
                                             {"accepted", nullptr},
                                             {"why", "new, undated"},
                                             {"engine", "baidu"}}));
  EXPECT_EQ(json.Links()[4]["link"], "http://www.example.com/p3");
  EXPECT_EQ(json.Links()[4]["outcome"], "not_sent");
  EXPECT_EQ(json.Summary()["would_send"], 3);
  EXPECT_EQ(api.Server().RequestCount(), 2u);
}

#if !defined(_WIN32)
// The machine's zone must not matter: New York's midnight is 13 hours after China's.
class CliQuotaDayTest : public CliOrderTest {
 protected:
  CliQuotaDayTest() { tzset(); }
  ~CliQuotaDayTest() override {
    zone_.reset();
    tzset();
  }
  std::unique_ptr<test::ScopedEnvironment> zone_ = std::make_unique<test::ScopedEnvironment>(
      std::initializer_list<std::pair<const char*, std::string>>{{"TZ", "America/New_York"}});
};
#else
using CliQuotaDayTest = CliOrderTest;
#endif

TEST_F(CliQuotaDayTest, ASpentQuotaIsRememberedUntilMidnightChinaStandardTime) {
  FakeBaiduApi api(1);
  const auto run = [&](std::int64_t at, std::vector<std::string> extra = {}) {
    now_ = at;
    std::vector<std::string> args = {"--links",          "-", "--api", api.Api(), "--db", Db(),
                                     "--resubmit-after", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args, LinkLines(0, 2));
  };
  const CliResult spent = run(kCstMidnight - 6 * 3600);
  EXPECT_EQ(spent.code, kExitQuota) << spent.err;
  ASSERT_EQ(api.Server().RequestCount(), 1u);

  const std::string line =
      "quorvel-push: stopped: the day's quota was used up by an earlier run; nothing is sent "
      "before 2026-12-14 00:00 UTC+08:00 (--force sends anyway)\n";
  const CliResult before = run(kCstMidnight - 1);
  EXPECT_EQ(before.code, kExitQuota);
  // Without a terminal the run's first line comes first; the pause is said in one line after it.
  ASSERT_EQ(std::count(before.err.begin(), before.err.end(), '\n'), 2) << before.err;
  EXPECT_EQ(before.err.substr(before.err.find('\n') + 1), line);
  EXPECT_EQ(api.Server().RequestCount(), 1u);

  const CliResult forced = run(kCstMidnight - 1, {"--force"});
  EXPECT_EQ(forced.code, kExitQuota);  // the fake's quota stays spent
  EXPECT_EQ(api.Server().RequestCount(), 2u);

  const CliResult after = run(kCstMidnight);
  // p1, never accepted, goes first.
  EXPECT_NE(after.err.find("quota_exhausted http://www.example.com/p1"), std::string::npos)
      << after.err;
  EXPECT_EQ(api.Server().RequestCount(), 3u);
}

TEST_F(CliOrderTest, AFailingEngineIsPausedDoublingAndAnAnswerEndsThePause) {
  FakeBaiduApi api(100);
  const std::int64_t start = kJune2024;
  const auto run = [&](std::int64_t at, std::vector<std::string> extra = {}) {
    now_ = at;
    std::vector<std::string> args = {"--links",          "-", "--api",     api.Api(), "--db", Db(),
                                     "--resubmit-after", "0", "--retries", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::size_t requests = api.Server().RequestCount();
    const CliResult r = Run(args, LinkLines(0, 1));
    return std::pair(static_cast<ExitCode>(r.code), api.Server().RequestCount() - requests);
  };
  const auto overloaded = [&] {
    api.ScriptNext(Reply::Http("503 Busy", ""));
    api.ScriptNext(Reply::Http("429 Too Many Requests", ""));
  };
  overloaded();
  EXPECT_EQ(run(start), std::pair(kExitRefused, std::size_t{2}));
  EXPECT_EQ(run(start + 15 * 60 - 1), std::pair(kExitRefused, std::size_t{0}));
  overloaded();
  EXPECT_EQ(run(start + 15 * 60), std::pair(kExitRefused, std::size_t{2}));
  // The pause doubles: 30 minutes from the second failing run.
  EXPECT_EQ(run(start + 45 * 60 - 1), std::pair(kExitRefused, std::size_t{0}));
  // --force goes anyway, and its answer ends the pause.
  EXPECT_EQ(run(start + 45 * 60 - 1, {"--force"}), std::pair(kExitOk, std::size_t{1}));
  EXPECT_EQ(run(start + 45 * 60 - 1), std::pair(kExitOk, std::size_t{1}));
  // One overloaded reply that a retry got past is no failing run.
  api.ScriptNext(Reply::Http("503 Busy", ""));
  EXPECT_EQ(run(start + 45 * 60), std::pair(kExitOk, std::size_t{2}));
  EXPECT_EQ(run(start + 45 * 60), std::pair(kExitOk, std::size_t{1}));
}

}  // namespace
}  // namespace quorvel::cli
