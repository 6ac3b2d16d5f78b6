/*
 * Checks WriteHistory's two outputs over a History database in a temporary folder: CSV with
 * quoting and CRLF row ends, and a table with local times and visible control characters,
 * including how a failure's reason shows.
 */
#include "cli/history_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "history/history.h"
#include "support/temp_dir.h"

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, removed with everything in it when the fixture is
// destroyed.
class HistoryCommandTest : public ::testing::Test {
 protected:
  HistoryCommandTest() : dir_(test::MakeTempDir("quorvel-history-command-")) {}
  ~HistoryCommandTest() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(HistoryCommandTest, ExportsCsvAndATable) {
  std::string error;
  auto history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history);
  const std::vector<AttemptRecord> rows = {
      {1714528984, "s", "http://a/1,2", 200, "accepted", ""},
      {0, "s", "http://a/\"q\"", 401, "refused", "HTTP 401: token is not valid\nmore", "indexnow"},
  };
  ASSERT_TRUE(history->Record(rows, error));
  std::ostringstream csv;
  ASSERT_TRUE(WriteHistory(*history, {.csv = true}, csv, error));
  // Fields with a comma, a quote or a newline are quoted and inner quotes doubled; the first row
  // names no engine and comes out as baidu.
  EXPECT_EQ(csv.str(),
            "time,site,link,http_status,outcome,message,engine,reason\r\n"
            "2024-05-01T02:03:04Z,s,\"http://a/1,2\",200,accepted,,baidu,\r\n"
            "1970-01-01T00:00:00Z,s,\"http://a/\"\"q\"\"\",401,refused,"
            "\"HTTP 401: token is not valid\nmore\",indexnow,\r\n");
  // The table: local times with their offset, control characters made visible.
  std::ostringstream table;
  // The zone callback gives +8 hours for any time, so 1714528984 (02:03:04Z) prints as
  // 10:03:04+08:00 whatever the machine's own zone.
  ASSERT_TRUE(WriteHistory(
      *history, {.zoneAt = [](std::int64_t) { return ZoneAt{.offsetSeconds = 8 * 3600}; }}, table,
      error));
  EXPECT_EQ(table.str(),
            "2024-05-01T10:03:04+08:00  accepted  200  baidu  s  http://a/1,2\n"
            "1970-01-01T08:00:00+08:00  refused  401  indexnow  s  http://a/\"q\"  "
            "(HTTP 401: token is not valid\\x0amore)\n");
}

// A failure's reason stands in brackets after its outcome; a row that names none shows none.
TEST_F(HistoryCommandTest, TheTableShowsAFailuresReason) {
  std::string error;
  auto history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history) << error;
  ASSERT_TRUE(history->Record(
      std::vector<AttemptRecord>{
          {100, "s", "http://a/1", 0, "failed", "711", "indexnow", ""},
          {200, "s", "http://a/2", 0, "failed", "host not found: x", "baidu", "dns"}},
      error))
      << error;
  std::ostringstream table;
  ASSERT_TRUE(WriteHistory(*history, {}, table, error));
  // Searched for rather than matched whole, so only these two lines are pinned, not the times or
  // the order of rows.
  EXPECT_NE(table.str().find("failed [dns]  0  baidu  s  http://a/2  (host not found: x)\n"),
            std::string::npos)
      << table.str();
  EXPECT_NE(table.str().find("failed  0  indexnow  s  http://a/1  (711)\n"), std::string::npos)
      << table.str();
}

}  // namespace
}  // namespace quorvel::cli
