/*
 * Checks ReadSiteReport against a history database filled with attempts, index answers and runs
 * from several sites and engines. It compares the report's list of days, its list of failure
 * reasons, and each site and engine pair's daily counts, coverage, stale pages and last runs. The
 * PrintTo overloads let gtest print the report's types when a comparison fails. The fixture gives
 * each test its own temporary directory for the database and deletes it afterwards. Times are
 * local times in a UTC+8 zone, built with At and handed to the report through zoneAt.
 */
#include "cli/site_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>

#include "support/temp_dir.h"

namespace quorvel::cli {

// Prints every figure the equality compares. Failure reasons print as reason:count pairs and a
// missing quota as "-", so a failed check shows which figure differs.
void PrintTo(const DayFigures& d, std::ostream* os) {
  *os << d.day << " sent " << d.sent << " accepted " << d.accepted << " refused " << d.refused
      << " failed " << d.failed << " {";
  for (const auto& [reason, count] : d.failedBy) *os << reason << ":" << count << " ";
  *os << "} quota " << (d.quotaLeft ? std::to_string(*d.quotaLeft) : "-");
}
void PrintTo(const CoverageFigures& c, std::ostream* os) {
  *os << "indexed " << c.indexed << " not indexed " << c.notIndexed << " unknown " << c.unknown;
}
// Coverage is quoted so an empty coverage text is still visible.
void PrintTo(const StalePage& p, std::ostream* os) {
  *os << p.link << " " << p.accepted << " " << p.state << " \"" << p.coverage << "\"";
}
void PrintTo(const LastRun& r, std::ostream* os) {
  *os << r.command << " " << r.time << " exit " << r.exitCode;
}

namespace {

namespace fs = std::filesystem;

// 2026-12-14 10:00 in UTC+8, the machine's zone here.
constexpr std::int64_t kNow = 1'797'213'600;
constexpr std::int64_t kDay = 86400;

// Local time `hour`:`minute` of the day `days` from today (negative: before).
std::int64_t At(int days, int hour, int minute = 0) {
  // kNow is 10:00 local, so minus 10 h is today's local midnight. At(0, 0, 30) is 00:30 local,
  // which is 16:30 UTC the day before, yet it counts today. At(-1, 23, 30) is half an hour before
  // today's local midnight.
  return kNow - 10 * 3600 + days * kDay + hour * 3600 + minute * 60;
}

// Report parts are grouped by site key and engine, so kBaidu, which carries two engines, yields
// two parts.
const std::string kBaidu = "data.zz.baidu.com/urls?site=https://a.example";
const std::string kGoogle = "indexing.googleapis.com?account=x@y.iam.gserviceaccount.com";
const std::string kBing = "ssl.bing.com/webmaster/api.svc/json";

// Builds one attempt row. Designated initializers must follow AttemptRecord's declaration order,
// not the parameter order. An empty reason is counted as "other" in failedBy.
AttemptRecord Attempt(std::int64_t time, const std::string& site, const std::string& engine,
                      const std::string& link, const std::string& outcome,
                      const std::string& reason = "") {
  return {.time = time,
          .site = site,
          .link = link,
          .outcome = outcome,
          .engine = engine,
          .reason = reason};
}

// Builds one index answer. pageStatus is the status the page itself answered, which decides
// whether a crawled page counts as indexed. fields holds the engine's JSON, whose coverage text
// shows up in stale pages.
IndexRecord Answer(std::int64_t time, const std::string& site, const std::string& engine,
                   const std::string& link, const std::string& state, int pageStatus = 0,
                   const std::string& fields = "{}") {
  return {.time = time,
          .engine = engine,
          .site = site,
          .link = link,
          .state = state,
          .fields = fields,
          .pageStatus = pageStatus};
}

// What one report part must hold, checked field by field against report.parts in order.
struct Expected {
  std::string site;
  std::string engine;
  std::vector<DayFigures> days;
  std::optional<CoverageFigures> coverage;
  std::vector<StalePage> stale;
  std::vector<LastRun> runs;
};

class SiteReportTest : public ::testing::Test {
 protected:
  // Each test gets a fresh directory, so the database starts empty.
  SiteReportTest() : dir_(test::MakeTempDir("quorvel-site-report-")) {}
  ~SiteReportTest() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A week of rows of three engines, and rows from before it: each figure is what the rows say.
TEST_F(SiteReportTest, TheFiguresAreWhatTheRowsSay) {
  std::string error;
  const std::unique_ptr<History> history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history) << error;
  const std::vector<AttemptRecord> attempts = {
      // Today: what was not sent is no link sent.
      Attempt(At(0, 9), kBaidu, "baidu", "http://a.example/1", "accepted"),
      Attempt(At(0, 9), kBaidu, "baidu", "http://a.example/2", "accepted"),
      Attempt(At(0, 9), kBaidu, "baidu", "http://a.example/3", "skipped"),
      Attempt(At(0, 9), kBaidu, "baidu", "http://a.example/4", "not_sent"),
      Attempt(At(0, 9), kBaidu, "baidu", "http://a.example/5", "would_send"),
      // Half past midnight here is still yesterday in UTC: it counts today.
      Attempt(At(0, 0, 30), kBaidu, "baidu", "http://a.example/6", "refused"),
      Attempt(At(0, 0, 30), kBaidu, "baidu", "http://a.example/7", "not_valid"),
      Attempt(At(0, 0, 30), kBaidu, "baidu", "http://a.example/8", "not_same_site"),
      Attempt(At(0, 0, 30), kBaidu, "baidu", "http://a.example/9", "quota_exhausted"),
      // Yesterday just before midnight: failures by their reasons, one the engine explained.
      Attempt(At(-1, 23, 30), kBaidu, "baidu", "http://a.example/10", "failed", "dns"),
      Attempt(At(-1, 23, 30), kBaidu, "baidu", "http://a.example/11", "failed", "dns"),
      Attempt(At(-1, 23, 30), kBaidu, "baidu", "http://a.example/12", "failed", ""),
      // The first day of the period, and the day before it.
      Attempt(At(-6, 0, 1), kBaidu, "baidu", "http://a.example/13", "accepted"),
      Attempt(At(-7, 23, 59), kBaidu, "baidu", "http://a.example/14", "accepted"),
      // Another engine of the same site is counted apart.
      Attempt(At(0, 8), kBaidu, "indexnow", "http://a.example/1", "accepted"),
      Attempt(At(-4, 12), kGoogle, "google", "http://a.example/g1", "accepted"),
      Attempt(At(-4, 12), kGoogle, "google", "http://a.example/g2", "failed", "timeout"),
      Attempt(At(-4, 12), kGoogle, "google", "http://a.example/g3", "failed", "smoke"),
      // Long accepted: the first acceptance is the one that counts.
      Attempt(At(-30, 12), kGoogle, "google", "http://a.example/old", "accepted"),
      Attempt(At(-3, 12), kGoogle, "google", "http://a.example/old", "accepted"),
      Attempt(At(-10, 12), kGoogle, "google", "http://a.example/recent", "accepted"),
      Attempt(At(-20, 12), kGoogle, "google", "http://a.example/found", "accepted"),
      Attempt(At(-15, 12), kBing, "bing", "http://a.example/b3", "accepted"),
  };
  ASSERT_TRUE(history->Record(attempts, error)) << error;
  // For each link only its latest answer counts. old was indexed two days ago and not indexed
  // yesterday, so it is not indexed now; found goes the other way. Google coverage therefore comes
  // to indexed 1 (found), not indexed 2 (old, recent) and unknown 1 (g1).
  const std::vector<IndexRecord> answers = {
      Answer(At(-2, 9), kGoogle, "google", "http://a.example/old", "indexed"),
      Answer(At(-1, 9), kGoogle, "google", "http://a.example/old", "not_indexed", 0,
             R"({"verdict":"NEUTRAL","coverage":"Crawled - currently not indexed"})"),
      Answer(At(-1, 9), kGoogle, "google", "http://a.example/recent", "not_indexed"),
      Answer(At(-2, 9), kGoogle, "google", "http://a.example/found", "not_indexed"),
      Answer(At(-1, 9), kGoogle, "google", "http://a.example/found", "indexed"),
      Answer(At(-1, 9), kGoogle, "google", "http://a.example/g1", "unknown"),
      // Bing's crawl counts as indexed only when the page answered 200.
      Answer(At(-1, 9), kBing, "bing", "http://a.example/b1", "crawled", 200),
      Answer(At(-1, 9), kBing, "bing", "http://a.example/b2", "crawled", 404),
      Answer(At(-1, 9), kBing, "bing", "http://a.example/b3", "not_crawled"),
  };
  ASSERT_TRUE(history->RecordIndex(answers, error)) << error;
  // RunRecord's fields in order: time, engine, site, command, exit code and the quota left, which
  // a status run does not have.
  const std::vector<RunRecord> runs = {
      {At(-20, 3), "baidu", kBaidu, "push", 0, 99},
      {At(-4, 3), "baidu", kBaidu, "status", 1, std::nullopt},
      {At(-1, 3), "baidu", kBaidu, "push", 0, 12},
      {At(0, 8), "baidu", kBaidu, "push", 0, 5},
      {At(0, 9), "baidu", kBaidu, "push", 2, 0},
      {At(-1, 4), "bing", kBing, "status", 0, std::nullopt},
  };
  for (const RunRecord& run : runs) ASSERT_TRUE(history->RecordRun(run, error)) << error;

  SiteReport report;
  // A 7-day period ending today at kNow: the six days before and today. At(-6, 0, 1) falls on the
  // first day and At(-7, 23, 59) falls outside.
  ASSERT_TRUE(
      ReadSiteReport(*history,
                     {.now = kNow,
                      .days = 7,
                      .zoneAt = [](std::int64_t) { return ZoneAt{.offsetSeconds = 28800}; }},
                     report, error))
      << error;

  EXPECT_EQ(report.dayList,
            (std::vector<std::string>{"2026-12-08", "2026-12-09", "2026-12-10", "2026-12-11",
                                      "2026-12-12", "2026-12-13", "2026-12-14"}));
  EXPECT_EQ(report.reasons.back(), "smoke");  // after every known code and "other"
  // Days without attempts are left out of days. kBaidu's today is sent 6: accepted 1 and 2, plus
  // four refusals (refused, not_valid, not_same_site, quota_exhausted); skipped, not_sent and
  // would_send are not sent. quotaLeft is the last run of that day, 0 at 09:00 over 5 at 08:00,
  // and the status run four days back adds no day. Google's second acceptance of old counts as
  // sent on its own day, but stale pages date old from its first acceptance, 30 days back. recent,
  // not indexed after 10 days, is not stale; b3 after 15 is.
  const Expected expected[] = {
      {kBaidu,
       "baidu",
       {{.day = "2026-12-08", .sent = 1, .accepted = 1},
        {.day = "2026-12-13",
         .sent = 3,
         .failed = 3,
         .failedBy = {{"dns", 2}, {"other", 1}},
         .quotaLeft = 12},
        {.day = "2026-12-14", .sent = 6, .accepted = 2, .refused = 4, .quotaLeft = 0}},
       std::nullopt,
       {},
       {{"push", At(0, 9), 2}, {"status", At(-4, 3), 1}}},
      {kBaidu, "indexnow", {{.day = "2026-12-14", .sent = 1, .accepted = 1}}, std::nullopt, {}, {}},
      {kGoogle,
       "google",
       {{.day = "2026-12-10",
         .sent = 3,
         .accepted = 1,
         .failed = 2,
         .failedBy = {{"smoke", 1}, {"timeout", 1}}},
        {.day = "2026-12-11", .sent = 1, .accepted = 1}},
       CoverageFigures{.indexed = 1, .notIndexed = 2, .unknown = 1},
       {{"http://a.example/old", At(-30, 12), "not_indexed", "Crawled - currently not indexed"}},
       {}},
      {kBing,
       "bing",
       {},
       CoverageFigures{.indexed = 1, .notIndexed = 2},
       {{"http://a.example/b3", At(-15, 12), "not_crawled", ""}},
       {{"status", At(-1, 4), 0}}},
  };
  // Exactly four parts, one for each site and engine pair with rows, compared in the order given.
  ASSERT_EQ(report.parts.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const SiteEngineReport& part = report.parts[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.site + " " + e.engine);
    EXPECT_EQ(part.site, e.site);
    EXPECT_EQ(part.engine, e.engine);
    EXPECT_EQ(part.days, e.days);
    EXPECT_EQ(part.coverage, e.coverage);
    EXPECT_EQ(part.stale, e.stale);
    EXPECT_EQ(part.runs, e.runs);
  }
}

}  // namespace
}  // namespace quorvel::cli
