// quorvel-push's order and budget across runs against a loopback site and API: newest first,
// --max and the quota leaving the rest for the next run, --dry-run telling each link's date and
// place, a spent quota remembered until the engine's midnight, re-sends due on the engine's
// calendar day, failing engines paused between runs, and the nights of a small site.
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
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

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
}

// The quota does as --max does: what it leaves goes first next time, and is no failure once the
// engine took links. Where --max and the quota end at the same link, the run says one thing.
TEST_F(CliOrderTest, TheQuotaLeavesTheRestAsMaxDoesAndEachRunSaysWhy) {
  const std::string byMax = "left for the next run (--max 2)";
  const std::string byQuota = "left for the next run (the quota is used up)";
  const struct {
    std::string name;
    std::int64_t quota;
    std::vector<std::string> extra;
    Outcomes sent;
    std::string why;
    int code;
    bool quotaReached;
    std::int64_t remain;
  } cases[] = {
      {"--max", 100, {"--max", "2"}, {"p2 accepted", "p3 accepted"}, byMax, kExitOk, false, 98},
      {"the quota", 2, {}, {"p2 accepted", "p3 accepted"}, byQuota, kExitOk, true, 0},
      {"--max equal to the quota",
       2,
       {"--max", "2"},
       {"p2 accepted", "p3 accepted"},
       byQuota,
       kExitOk,
       true,
       0},
      {"a quota spent before the first link",
       0,
       {"--max", "2"},
       {"p2 quota_exhausted"},
       byQuota,
       kExitQuota,
       true,
       0},
  };
  for (const auto& c : cases) {
    for (const bool json : {true, false}) {
      FakeBaiduApi api(c.quota);
      std::vector<std::string> args = {"--sitemap", SiteUrl("/sitemap.xml"),
                                       "--api",     api.Api(),
                                       "--db",      Db() + c.name + (json ? "j" : "t")};
      if (json) args.emplace_back("--json");
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      const CliResult r = Run(args);
      EXPECT_EQ(r.code, c.code) << c.name << r.err;
      const std::size_t left = 5 - c.sent.size();
      if (json) {
        Outcomes expected = c.sent;
        const char* const order[] = {"p2", "p3", "p0", "p1", "p4"};
        for (std::size_t i = c.sent.size(); i < 5; ++i) {
          expected.push_back(std::string(order[i]) + " not_sent");
        }
        EXPECT_EQ(Sent(r), expected) << c.name;
        for (std::size_t i = c.sent.size(); i < r.Links().size(); ++i) {
          EXPECT_EQ(r.Links()[i]["message"], c.why) << c.name;
        }
        EXPECT_EQ(r.Summary()["quota_reached"], c.quotaReached) << c.name;
        EXPECT_EQ(r.Summary()["remain"], c.remain) << c.name;
        continue;
      }
      // One line for every link left, and no other reason told.
      const std::string line = "\nnot_sent " + std::to_string(left) + " links (" + c.why + ")\n";
      EXPECT_NE(r.err.find(line), std::string::npos) << c.name << r.err;
      EXPECT_EQ(r.err.find("not_sent http"), std::string::npos) << c.name << r.err;
      EXPECT_EQ(r.err.find(c.why == byMax ? "quota" : "--max"), std::string::npos)
          << c.name << r.err;
      EXPECT_NE(r.out.find("remaining quota" + std::string(c.remain < 10 ? 17 : 16, ' ') +
                           std::to_string(c.remain) + "\n"),
                std::string::npos)
          << c.name << r.out;
    }
  }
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
  // Changed and never accepted by date alone; the undated after the dated.
  EXPECT_EQ(text.out,
            "http://www.example.com/p2\t2024-03-01\tnew\n"
            "http://www.example.com/p3\t2024-02-01\tchanged since acceptance on 2024-01-15\n"
            "http://www.example.com/p1\tundated\tnew, undated\n"
            "http://www.example.com/p4\tundated\tnew, undated\n"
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
  EXPECT_EQ(json.Links()[3], (nlohmann::json{{"link", "http://www.example.com/p1"},
                                             {"outcome", "would_send"},
                                             {"date", nullptr},
                                             {"placement", "new"},
                                             {"accepted", nullptr},
                                             {"why", "new, undated"},
                                             {"engine", "baidu"}}));
  EXPECT_EQ(json.Links()[2]["placement"], "changed");
  EXPECT_EQ(json.Links()[4]["link"], "http://www.example.com/p4");
  EXPECT_EQ(json.Links()[4]["outcome"], "not_sent");
  EXPECT_EQ(json.Summary()["would_send"], 3);
  const CliResult resend = Push(api, {"--dry-run"});
  ASSERT_EQ(resend.Links().size(), 5u);
  EXPECT_EQ(resend.Links()[4]["link"], "http://www.example.com/p0");
  EXPECT_EQ(resend.Links()[4]["placement"], "resend");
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
  EXPECT_EQ(spent.code, kExitOk) << spent.err;  // spent on a link the engine took
  ASSERT_EQ(api.Server().RequestCount(), 1u);

  const std::string line =
      "quorvel-push: stopped: the day's quota was used up by an earlier run; nothing is sent "
      "before 2026-12-14 00:00 UTC+08:00 (--force sends anyway)\n";
  const CliResult before = run(kCstMidnight - 1);
  EXPECT_EQ(before.code, kExitQuota);
  // Without a terminal the run's first line comes first; the pause is said in one line after it.
  ASSERT_EQ(std::count(before.err.begin(), before.err.end(), '\n'), 2) << before.err;
  EXPECT_EQ(before.err.substr(before.err.find('\n') + 1), line);
  // Nothing of the quota is left, and the summary says so.
  EXPECT_NE(before.out.find("remaining quota                 0\n"), std::string::npos)
      << before.out;
  const CliResult json = run(kCstMidnight - 1, {"--json"});
  EXPECT_EQ(json.code, kExitQuota);
  EXPECT_EQ(json.Summary()["remain"], 0);
  EXPECT_EQ(json.Summary()["quota_reached"], true);
  EXPECT_EQ(api.Server().RequestCount(), 1u);

  const CliResult forced = run(kCstMidnight - 1, {"--force"});
  EXPECT_EQ(forced.code, kExitQuota);  // the fake's quota stays spent: no link taken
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

// --resubmit-after counts Baidu's days, Beijing's: a link a 02:00 run accepted in its fifth
// second is due at 02:00 a week later, and not before Beijing's seventh midnight, though UTC's
// came hours earlier.
TEST_F(CliOrderTest, ResubmitAfterCountsTheEnginesCalendarDays) {
  FakeBaiduApi api(100);
  constexpr std::int64_t kAccepted = kCstMidnight + 2 * kHour + 5;  // 2026-12-14T02:00:05+08:00
  now_ = kAccepted;
  ASSERT_EQ(Run({"--links", "-", "--api", api.Api(), "--db", Db()}, LinkLines(0, 1)).code, kExitOk);
  const struct {
    const char* when;
    std::int64_t at;
    const char* outcome;
  } cases[] = {
      {"the sixth day's last second in Beijing, the seventh day in UTC",
       kCstMidnight + 7 * kDay - 1, "skipped"},
      {"Beijing's seventh midnight", kCstMidnight + 7 * kDay, "would_send"},
      {"02:00 a week later, 5 s short of 7 × 24 hours", kAccepted + 7 * kDay - 5, "would_send"},
  };
  for (const auto& c : cases) {
    now_ = c.at;
    const CliResult r = Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--json",
                             "--dry-run", "--resubmit-after", "7"},
                            LinkLines(0, 1));
    EXPECT_EQ(r.Outcomes(), Outcomes{c.outcome}) << c.when;
  }
}

// Five nights of a small site: 30 old posts, a quota of 3, a new post each night, and an old post
// the engine accepted long ago updated before the second night's run. Each night's new post and
// the updated page go out the night they appear, ahead of the never-accepted backlog, which takes
// what is left, newest first. A quota used up by the run is exit 0; a second run the same night
// finds it spent: exit 2, and nothing sent.
TEST_F(CliOrderTest, FiveNightsOfASmallQuota) {
  const auto twoDigits = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  const auto sitemap = [&](int night) {
    std::string xml = R"(<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">)";
    const auto entry = [&](const std::string& name, const std::string& lastmod) {
      xml += "<url><loc>http://www.example.com/" + name + "</loc><lastmod>" + lastmod +
             "</lastmod></url>\n";
    };
    for (int i = 0; i < 30; ++i) {
      const bool updated = i == 3 && night >= 2;
      entry("old" + std::to_string(i),
            updated ? "2026-12-15T01:00:00+08:00" : "2024-01-" + twoDigits(i + 1));
    }
    for (int n = 1; n <= night; ++n) {
      entry("new" + std::to_string(n), "2026-12-" + twoDigits(13 + n) + "T00:30:00+08:00");
    }
    return xml + "</urlset>";
  };
  const auto accepted = [](const CliResult& r) {
    std::vector<std::string> names;
    for (const nlohmann::json& link : r.Links()) {
      if (link["outcome"] != "accepted") continue;
      const std::string shown = link["link"];
      names.push_back(shown.substr(shown.rfind('/') + 1));
    }
    return names;
  };
  {
    FakeBaiduApi api(3);
    now_ = kJune2024;
    ASSERT_EQ(
        Run({"--links", "-", "--api", api.Api(), "--db", Db()}, "http://www.example.com/old3").code,
        kExitOk);
  }
  const std::vector<std::vector<std::string>> nights = {
      {"new1", "old29", "old28"},
      {"old3", "new2", "old27"},  // changed at 01:00, after the new
                                  // post of 00:30
      {"new3", "old26", "old25"},
      {"new4", "old24", "old23"},
      {"new5", "old22", "old21"},
  };
  for (int night = 1; night <= 5; ++night) {
    FakeBaiduApi api(3);  // the engine's new day
    Serve("/sitemap.xml", sitemap(night));
    now_ = kCstMidnight + 2 * kHour + (night - 1) * kDay;  // 02:00 in Beijing
    const std::vector<std::string> args = {
        "--sitemap", SiteUrl("/sitemap.xml"), "--api", api.Api(), "--db", Db(), "--json"};
    const CliResult r = Run(args);
    EXPECT_EQ(accepted(r), nights[static_cast<std::size_t>(night - 1)]) << "night " << night;
    EXPECT_EQ(r.code, kExitOk) << "night " << night << r.err;
    EXPECT_EQ(r.Summary()["quota_reached"], true) << "night " << night;
    EXPECT_EQ(r.Summary()["remain"], 0) << "night " << night;
    if (night < 5) continue;
    now_ += kHour;
    const CliResult again = Run(args);
    EXPECT_EQ(again.code, kExitQuota) << again.err;
    EXPECT_TRUE(accepted(again).empty());
    EXPECT_EQ(api.Server().RequestCount(), 3u);
  }
}

}  // namespace
}  // namespace quorvel::cli
