// Baidu's daily submission (快速收录) end to end in-process, against the fake API's daily type:
// its replies read with their own counts, its spent quota remembered until Beijing's midnight,
// the addresses that make it, --quota, and a run with both types, each in its own order.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_fixture.h"
#include "engines/link_outcome.h"
#include "job/settings_file.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using Outcomes = std::vector<std::string>;

// Start time of the two-type test. Its second run adds 86400 seconds, so it falls on the next
// Beijing day, past the daily type's remembered spent quota.
constexpr std::int64_t kJune2024 = 1'717'200'000;     // 2024-06-01T00:00:00Z, 08:00 in Beijing
// An exact Beijing midnight. The first test runs six hours before it, one second before it and
// exactly at it, so the spent quota must hold until the last second and lift at the boundary.
constexpr std::int64_t kCstMidnight = 1'797'177'600;  // 2026-12-14T00:00:00+08:00

using CliBaiduDailyTest = CliTest;

// Each link object of `engine` as "p2 accepted", in the output's order.
Outcomes Sent(const CliResult& r, const std::string& engine) {
  Outcomes out;
  for (const nlohmann::json& link : r.Links()) {
    // value() with `engine` as its default keeps a link object that has no engine field, so the
    // output of a run with a single engine counts as that engine's.
    if (link.value("engine", engine) != engine) continue;
    const std::string shown = link["link"];
    out.push_back(shown.substr(shown.rfind('/') + 1) + " " + std::string(link["outcome"]));
  }
  return out;
}

// Counts recorded requests whose target ends with "&type=daily", which tells daily-type sends
// apart from the ordinary type's on the same fake server.
std::size_t DailyRequests(FakeBaiduApi& api) {
  std::size_t daily = 0;
  for (const test::RecordedRequest& r : api.Server().Requests()) {
    if (r.target.ends_with("&type=daily")) ++daily;
  }
  return daily;
}

TEST_F(CliBaiduDailyTest, ItsRepliesAreReadAndItsSpentQuotaIsRememberedUntilBeijingMidnight) {
  FakeBaiduApi api(100);
  // The ordinary quota of 100 and the daily quota of 2 are counted apart, so the four links stop
  // at two accepted by the daily type alone.
  api.SetDailyQuota(2);
  // Each run sets the clock first and reads links p0 to p3 from standard input. With --api none
  // the daily type is the only engine, and one connection keeps the requests in the links' order.
  const auto run = [&](std::int64_t at) {
    now_ = at;
    return Run({"--links", "-", "--api", "none", "--baidu-daily-api", api.DailyApi(), "--db", Db(),
                "--json", "--connections", "1"},
               LinkLines(0, 4));
  };
  // Six hours before midnight, two links go and the other two stay not_sent.
  const CliResult spent = run(kCstMidnight - 6 * 3600);
  // The run used up what the day allowed after the engine took links: no failure.
  EXPECT_EQ(spent.code, kExitOk) << spent.err;
  EXPECT_EQ(spent.Summary()["quota_reached"], true);
  EXPECT_EQ(spent.Outcomes(), (Outcomes{"accepted", "accepted", "not_sent", "not_sent"}));
  EXPECT_EQ(spent.Summary()["engine"], "baidu-daily");
  EXPECT_EQ(spent.Summary()["site"], "127.0.0.1/urls?site=www.example.com");
  EXPECT_EQ(spent.Summary()["remain"], 0);
  // Exactly two requests: the run stopped once the quota of 2 was spent, without trying the third
  // link.
  ASSERT_EQ(api.Server().RequestCount(), 2u);
  EXPECT_EQ(DailyRequests(api), 2u);
  // The first request's body is p0's address alone, so links go one per request in input order.
  EXPECT_EQ(api.Server().Requests()[0].body, "http://www.example.com/p0");
  EXPECT_EQ(api.Remain(), 100);  // the ordinary type's quota is its own

  // One second before midnight the remembered spent quota still holds. The run exits with
  // kExitQuota, sends nothing and names the time when sending can resume.
  const CliResult before = run(kCstMidnight - 1);
  EXPECT_EQ(before.code, kExitQuota);
  EXPECT_NE(before.err.find("the day's quota was used up by an earlier run; nothing is sent "
                            "before 2026-12-14 00:00 UTC+08:00"),
            std::string::npos)
      << before.err;
  // Still two requests: nothing was sent just to learn that the quota is gone.
  EXPECT_EQ(api.Server().RequestCount(), 2u);

  api.SetDailyQuota(3);
  // At midnight with a quota of 3, p0 and p1 are skipped as already accepted, and p2 and p3 go,
  // leaving 3 - 2 = 1.
  const CliResult after = run(kCstMidnight);
  EXPECT_EQ(after.code, kExitOk) << after.err;
  EXPECT_EQ(after.Outcomes(), (Outcomes{"skipped", "skipped", "accepted", "accepted"}));
  EXPECT_EQ(after.Summary()["remain"], 1);
  // Every history row from all three runs is filed under baidu-daily, none under the ordinary
  // engine.
  for (const AttemptRecord& row : HistoryRows(Db())) EXPECT_EQ(row.engine, "baidu-daily");
}

TEST_F(CliBaiduDailyTest, WithBothTypesEachHasItsOwnOrderAndHistory) {
  // By lastmod the links run newest first as p1, p4, p2, p3, p0, and the first run's outcomes for
  // both types follow that order.
  Serve("/sitemap.xml", R"(<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">
      <url><loc>http://www.example.com/p0</loc><lastmod>2024-01-01</lastmod></url>
      <url><loc>http://www.example.com/p1</loc><lastmod>2024-05-01</lastmod></url>
      <url><loc>http://www.example.com/p2</loc><lastmod>2024-03-01</lastmod></url>
      <url><loc>http://www.example.com/p3</loc><lastmod>2024-02-01</lastmod></url>
      <url><loc>http://www.example.com/p4</loc><lastmod>2024-04-01</lastmod></url>
    </urlset>)");
  FakeBaiduApi api(100);
  api.SetDailyQuota(2);
  const std::vector<std::string> args = {"--sitemap",
                                         SiteUrl("/sitemap.xml"),
                                         "--api",
                                         api.Api(),
                                         "--baidu-daily-api",
                                         api.DailyApi(),
                                         "--db",
                                         Db(),
                                         "--json",
                                         "--connections",
                                         "1"};
  now_ = kJune2024;
  const CliResult first = Run(args);
  EXPECT_EQ(first.code, kExitOk) << first.err;
  const std::vector<nlohmann::json> summaries = first.Summaries();
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0]["engine"], "baidu-daily");  // the daily type goes first
  EXPECT_EQ(summaries[0]["exit_code"], kExitOk);
  EXPECT_EQ(summaries[0]["quota_reached"], true);
  EXPECT_EQ(summaries[1]["engine"], "baidu");
  EXPECT_EQ(summaries[1]["exit_code"], kExitOk);
  // The daily quota takes the newest; the ordinary type takes every link, newest first.
  EXPECT_EQ(Sent(first, "baidu-daily"),
            (Outcomes{"p1 accepted", "p4 accepted", "p2 not_sent", "p3 not_sent", "p0 not_sent"}));
  EXPECT_EQ(Sent(first, "baidu"),
            (Outcomes{"p1 accepted", "p4 accepted", "p2 accepted", "p3 accepted", "p0 accepted"}));

  // The next day: the daily type goes on with the newest it has not taken; the ordinary type
  // took them all within --resubmit-after.
  api.SetDailyQuota(2);
  // One day later with a fresh daily quota of 2, the daily type skips p1 and p4, takes p2 and p3,
  // and leaves p0 not_sent.
  now_ = kJune2024 + 86400;
  const CliResult second = Run(args);
  EXPECT_EQ(second.code, kExitOk) << second.err;
  EXPECT_EQ(Sent(second, "baidu-daily"),
            (Outcomes{"p1 skipped", "p4 skipped", "p2 accepted", "p3 accepted", "p0 not_sent"}));
  // The ordinary type skips all five, and here they are listed from p0 to p4 rather than by
  // lastmod.
  EXPECT_EQ(Sent(second, "baidu"),
            (Outcomes{"p0 skipped", "p1 skipped", "p2 skipped", "p3 skipped", "p4 skipped"}));
  EXPECT_EQ(DailyRequests(api), 4u);
  // Four daily requests over both runs (2 + 2), and 9 in all: those four plus the ordinary type's
  // five from the first run. The second run sends nothing of the ordinary type.
  EXPECT_EQ(api.Server().RequestCount(), 9u);
  std::map<std::string, std::size_t> accepted;
  for (const AttemptRecord& row : HistoryRows(Db())) {
    if (row.outcome == "accepted") ++accepted[row.engine];
  }
  // Five accepted rows for the ordinary type, and four for the daily type, two per day.
  EXPECT_EQ(accepted, (std::map<std::string, std::size_t>{{"baidu", 5}, {"baidu-daily", 4}}));
}

TEST_F(CliBaiduDailyTest, AnAddressOfTheDailyTypeIsTheDailyEnginesWhereverItIsGiven) {
  const std::string secret = "SECRET-TOKEN-31";
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string ini;  // info.ini's webmaster-tools address, of `addresses`; "": none
    std::vector<std::string> engines;
    std::size_t dailyRequests;
    std::string error;
  } cases[] = {
      {"--api", {"--api", "daily"}, {}, "", {"baidu-daily"}, 1, ""},
      {"QUORVEL_API", {}, {{"QUORVEL_API", "daily"}}, "", {"baidu-daily"}, 1, ""},
      {"info.ini", {}, {}, "daily", {"baidu-daily"}, 1, ""},
      {"QUORVEL_BAIDU_DAILY_API",
       {"--api", "ordinary"},
       {{"QUORVEL_BAIDU_DAILY_API", "daily"}},
       "",
       {"baidu-daily", "baidu"},
       1,
       ""},
      {"the ordinary address given as the daily one gains its type",
       {"--api", "ordinary", "--baidu-daily-api", "ordinary"},
       {},
       "",
       {"baidu-daily", "baidu"},
       1,
       ""},
      {"the same daily address twice",
       {"--api", "daily", "--baidu-daily-api", "daily"},
       {},
       "",
       {"baidu-daily"},
       1,
       ""},
      {"another type",
       {"--baidu-daily-api", "realtime"},
       {},
       "",
       {},
       0,
       "the address of --baidu-daily-api is of another type than daily"},
      {"two daily addresses",
       {"--api", "secret", "--baidu-daily-api", "daily"},
       {},
       "",
       {},
       0,
       "--api gives a daily-type address (type=daily) and --baidu-daily-api another one"},
      {"two daily addresses from info.ini and the environment",
       {},
       {{"QUORVEL_BAIDU_DAILY_API", "daily"}},
       "secret",
       {},
       0,
       "info.ini gives a daily-type address (type=daily) and QUORVEL_BAIDU_DAILY_API another one"},
  };
  for (const auto& c : cases) {
    FakeBaiduApi api(10);
    api.SetDailyQuota(10);
    // Case fields name addresses built from this case's fake server. `secret` is a daily address
    // with its own token, so the test can check that the token never shows in an error.
    const std::map<std::string, std::string> addresses = {
        {"daily", api.DailyApi()},
        {"ordinary", api.Api()},
        {"realtime", api.Api() + "&type=realtime"},
        {"secret", api.DailyApi(secret)}};
    // Appending the case name gives each case its own database, so one case's history cannot turn
    // the next case's link into skipped.
    std::vector<std::string> args = {"--links", "-", "--db", Db() + c.name, "--json"};
    for (const std::string& arg : c.args) {
      // Arguments that name an address are replaced by it, and option names pass through
      // unchanged.
      args.push_back(addresses.contains(arg) ? addresses.at(arg) : arg);
    }
    env_.clear();
    for (const auto& [name, value] : c.environment) env_[name] = addresses.at(value);
    // Removing info.ini first keeps a file written for an earlier case out of this one.
    std::filesystem::remove(dir_ / "info.ini");
    if (!c.ini.empty()) File("info.ini", SettingsFileText({.webmasterApi = addresses.at(c.ini)}));
    const CliResult r = Run(args, LinkLines(0, 1));
    if (!c.error.empty()) {
      EXPECT_EQ(r.code, kExitUsage) << c.name;
      EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
      // Even while rejecting two daily addresses, the error must not reveal the secret token.
      EXPECT_EQ(r.err.find(secret), std::string::npos) << c.name << ": " << r.err;
      // Usage errors are caught before any request is made.
      EXPECT_EQ(api.Server().RequestCount(), 0u) << c.name;
      continue;
    }
    EXPECT_EQ(r.code, kExitOk) << c.name << ": " << r.err;
    std::vector<std::string> engines;
    for (const nlohmann::json& summary : r.Summaries()) engines.push_back(summary["engine"]);
    EXPECT_EQ(engines, c.engines) << c.name;
    EXPECT_EQ(DailyRequests(api), c.dailyRequests) << c.name;
    // One request per engine for the single link, so with two engines the ordinary type also sent
    // one.
    EXPECT_EQ(api.Server().RequestCount(), c.engines.size()) << c.name;
  }
}

TEST_F(CliBaiduDailyTest, QuotaTellsBothTypes) {
  FakeBaiduApi api(42);
  api.SetDailyQuota(7);
  const std::vector<std::string> args = {"--quota", "--api", api.Api(), "--baidu-daily-api",
                                         api.DailyApi()};
  const CliResult r = Run(args);
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // Text output gives the daily type first, then the ordinary one, one line each.
  EXPECT_EQ(r.out, "baidu-daily: remaining quota: 7\nbaidu: remaining quota: 42\n");
  EXPECT_EQ(DailyRequests(api), 1u);
  for (const test::RecordedRequest& request : api.Server().Requests()) {
    // Each quota request's body is "*" rather than a link. The daily remainder still being 7 shows
    // that asking spent nothing.
    EXPECT_EQ(request.body, "*");
  }
  EXPECT_EQ(api.DailyRemain(), 7);
  // Given alone under --api, a daily-type address is still reported as baidu-daily.
  const CliResult alone = Run({"--quota", "--json", "--api", api.DailyApi()});
  EXPECT_EQ(nlohmann::json::parse(alone.out)["engine"], "baidu-daily");
  EXPECT_EQ(nlohmann::json::parse(alone.out)["remain"], 7);
}

}  // namespace
}  // namespace quorvel::cli
