/*
 * Runs the report command through RunCli against a history file the test fills itself, with the
 * clock and zone fixed at UTC+8. The first test records attempts, index states and a run, then
 * asks for three days of CSV plus an HTML page. It compares each CSV byte for byte and checks that
 * the page escapes text taken from the history. The second feeds argument sets it cannot use and
 * expects exit code 3 and the matching error.
 */
#include "cli/report_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "history/history.h"
#include "support/temp_dir.h"

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;

// 2026-12-14 10:00 in UTC+8, the machine's zone here.
constexpr std::int64_t kNow = 1'797'213'600;

// hour and minute are local UTC+8 time. kNow minus 10 hours is the start of the local day, so
// At(0, 9) is 09:00 today and At(-20, 12) is noon twenty days earlier.
std::int64_t At(int days, int hour, int minute = 0) {
  return kNow - 10 * 3600 + days * 86400 + hour * 3600 + minute * 60;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ReportCommandTest : public ::testing::Test {
 protected:
  ReportCommandTest() : dir_(test::MakeTempDir("quorvel-report-command-")) {}
  ~ReportCommandTest() override { fs::remove_all(dir_); }

  // Both streams are cleared so each run's output is checked alone. The environment returns
  // nothing for every name, so no variable can change the run.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    CliContext context{
        .in = in_,
        .out = out_,
        .err = err_,
        .executableDir = dir_,
        .environment = [](const char*) { return std::optional<std::string>(); },
        .now = [] { return kNow; },
        .zoneAt = [](std::int64_t) { return ZoneAt{.offsetSeconds = 8 * 3600, .name = "CST"}; }};
    return RunCli(args, context);
  }

  fs::path dir_;
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(ReportCommandTest, WritesTheCsvFilesAndThePage) {
  const std::string db = (dir_ / "h.db").string();
  {
    std::string error;
    const std::unique_ptr<History> history = History::Open(db, error);
    ASSERT_TRUE(history) << error;
    const std::string baidu = "api.example/urls?site=a";
    const std::string google = "indexing.googleapis.com";
    const std::string stale = "http://a.example/<b>\"q\",1";
    // Today there are three baidu rows: accepted, failed with dns, and skipped. days.csv counts
    // them as sent 2, accepted 1, failed 1, failed_dns 1, so the skipped row is not counted as
    // sent.
    ASSERT_TRUE(history->Record(
        std::vector<AttemptRecord>{
            {At(0, 9), baidu, "http://a.example/1", 200, "accepted", "", "baidu", ""},
            {At(0, 9), baidu, "http://a.example/2", 0, "failed", "", "baidu", "dns"},
            {At(0, 9), baidu, "http://a.example/3", 0, "skipped", "", "baidu", ""},
            {At(-20, 12), google, stale, 200, "accepted", "", "google", ""}},
        error))
        << error;
    // Two index states: one not indexed with a coverage text, one indexed. Together they give
    // coverage.csv its 1 and 1, and the not-indexed link shows in stale.csv with its acceptance
    // time.
    ASSERT_TRUE(history->RecordIndex(
        std::vector<IndexRecord>{{.time = At(-1, 9),
                                  .engine = "google",
                                  .site = google,
                                  .link = stale,
                                  .state = "not_indexed",
                                  .fields = R"({"coverage":"Discovered, currently not indexed"})"},
                                 {.time = At(-1, 9),
                                  .engine = "google",
                                  .site = google,
                                  .link = "http://a.example/4",
                                  .state = "indexed",
                                  .fields = "{}"}},
        error))
        << error;
    // The run's last value comes out as quota_left 7 in days.csv.
    ASSERT_TRUE(history->RecordRun({At(0, 9, 5), "baidu", baidu, "push", 0, 7}, error)) << error;
  }
  const fs::path folder = dir_ / "out" / "csv";
  const fs::path page = dir_ / "report.html";
  // With --days 3, the google attempt from twenty days back stays out of days.csv, which holds
  // only today's baidu row.
  ASSERT_EQ(
      Run({"report", "--db", db, "--days", "3", "--csv", folder.string(), "--html", page.string()}),
      0)
      << err_.str();
  EXPECT_NE(out_.str().find("wrote " + (folder / "runs.csv").string()), std::string::npos)
      << out_.str();

  const struct {
    const char* file;
    std::string text;
  } files[] = {
      {"days.csv",
       "site,engine,day,sent,accepted,refused,failed,failed_dns,failed_connect,failed_timeout,"
       "failed_certificate,failed_tls,failed_reset,failed_redirected,failed_http,failed_too_large,"
       "failed_proxy,failed_other,quota_left\r\n"
       "api.example/urls?site=a,baidu,2026-12-14,2,1,0,1,1,0,0,0,0,0,0,0,0,0,0,7\r\n"},
      {"coverage.csv",
       "site,engine,indexed,not_indexed,unknown\r\n"
       "indexing.googleapis.com,google,1,1,0\r\n"},
      {"stale.csv",
       "site,engine,link,accepted,state,coverage\r\n"
       "indexing.googleapis.com,google,\"http://a.example/<b>\"\"q\"\",1\","
       "2026-11-24T12:00:00+08:00,not_indexed,\"Discovered, currently not indexed\"\r\n"},
      {"runs.csv",
       "site,engine,command,last_run,exit_code\r\n"
       "api.example/urls?site=a,baidu,push,2026-12-14T09:05:00+08:00,0\r\n"},
  };
  // Rows end in CRLF. A field holding a quote or comma is wrapped in quotes with each inner quote
  // doubled, as the stale link's row shows.
  for (const auto& f : files) EXPECT_EQ(ReadFile(folder / f.file), f.text) << f.file;

  // The page: the history's text as text, never as markup.
  const std::string html = ReadFile(page);
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"en\">")) << html.substr(0, 80);
  // The link's angle brackets and quotes appear only as entities.
  EXPECT_NE(html.find(">http://a.example/&lt;b&gt;&quot;q&quot;,1</td>"), std::string::npos);
  // No raw <b> anywhere on the page proves the history's text was never written as markup.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST_F(ReportCommandTest, RefusesWhatItCannotUse) {
  const std::string db = (dir_ / "h.db").string();
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"report", "--db", db}, "report needs --html FILE, --csv DIR or both"},
      {{"report", "--csv", "d", "--days", "0"}, "--days wants a whole number from 1 to 3650"},
      {{"report", "--html", "r.html", "--links", "f"}, "unknown option \"--links\" for report"},
  };
  for (const auto& c : cases) {
    // Every refused argument set must exit with 3 and print its own error.
    EXPECT_EQ(Run(c.args), 3) << c.error;
    EXPECT_NE(err_.str().find(c.error), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(fs::exists(dir_ / "d"));
}

}  // namespace
}  // namespace quorvel::cli
