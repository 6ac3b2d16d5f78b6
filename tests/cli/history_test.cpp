/*
 * Tests History, the SQLite store of push attempts: recording rows and reading them back in order,
 * AcceptedSince's filter, opening a database made before the engine column, refusing unusable
 * files, and the CSV and table export through WriteHistory. Each test works in a temporary folder
 * of its own, removed in the fixture's destructor.
 */
#include "cli/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/history_command.h"
#include "support/temp_dir.h"

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;

class HistoryTest : public ::testing::Test {
 protected:
  // A folder of its own: the same test may run in another build's suite at the same time.
  HistoryTest() : dir_(test::MakeTempDir("quorvel-history-")) {}
  ~HistoryTest() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A bound of 150 keeps the row at 200 and drops the one at 100; rows with outcome not_valid or
// failed, site s2 or engine indexnow never count for baidu and s1.
TEST_F(HistoryTest, AcceptedSinceKeysOnSiteOutcomeAndTime) {
  std::string error;
  auto history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history) << error;
  const std::vector<AttemptRecord> rows = {
      {100, "s1", "http://a/1", 200, "accepted", ""},
      {200, "s1", "http://a/2", 200, "accepted", ""},
      {300, "s1", "http://a/3", 200, "not_valid", ""},
      {300, "s2", "http://a/4", 200, "accepted", ""},
      {300, "s1", "http://a/5", 503, "failed", "HTTP 503"},
      {300, "s1", "http://a/6", 200, "accepted", "", "indexnow"},
  };
  ASSERT_TRUE(history->Record(rows, error)) << error;
  std::unordered_set<std::string> links;
  ASSERT_TRUE(history->AcceptedSince("baidu", "s1", 150, links, error));
  EXPECT_EQ(links, std::unordered_set<std::string>{"http://a/2"});
  links.clear();
  ASSERT_TRUE(history->AcceptedSince("baidu", "s1", 0, links, error));
  EXPECT_EQ(links, (std::unordered_set<std::string>{"http://a/1", "http://a/2"}));
  links.clear();
  ASSERT_TRUE(history->AcceptedSince("indexnow", "s1", 0, links, error));
  EXPECT_EQ(links, std::unordered_set<std::string>{"http://a/6"});

  // Reopened, every row is there in order.
  history.reset();
  history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history) << error;
  std::vector<AttemptRecord> read;
  ASSERT_TRUE(history->ForEach(
      [&](const AttemptRecord& a) {
        read.push_back(a);
        return true;
      },
      error));
  // Equality covers every field, engine included, and the rows come back in the order they were
  // written.
  EXPECT_EQ(read, rows);
}

// Builds a database with the early schema, with no engine column and one row, then opens it twice.
// The first open must migrate it and still record a new indexnow row, the second must open it as
// it is, and both must read the old row as baidu.
TEST_F(HistoryTest, ADatabaseFromBeforeEnginesIsMigratedAndKeepsItsRows) {
  const std::string path = (dir_ / "old.db").string();
  {
    // The tables as the first quorvel-push made them, with one row.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // The raw handle is owned at once, so sqlite3_close runs even when a later ASSERT returns
    // early.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db.get(),
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE attempts (id INTEGER PRIMARY KEY, time INTEGER NOT NULL,"
                           " site TEXT NOT NULL, link TEXT NOT NULL, http_status INTEGER NOT NULL,"
                           " outcome TEXT NOT NULL, message TEXT NOT NULL);"
                           "CREATE INDEX attempts_accepted ON attempts (site, link, time)"
                           " WHERE outcome = 'accepted';"
                           "INSERT INTO attempts (time, site, link, http_status, outcome, message)"
                           " VALUES (100, 's', 'http://a/1', 200, 'accepted', '');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db.get());
  }
  std::string error;
  for (int open = 0; open < 2; ++open) {  // migrated once, then opened as it is
    auto history = History::Open(path, error);
    ASSERT_TRUE(history) << error;
    if (open == 0) {
      ASSERT_TRUE(history->Record(
          std::vector<AttemptRecord>{{200, "s", "http://a/2", 200, "accepted", "", "indexnow"}},
          error))
          << error;
    }
    std::vector<AttemptRecord> read;
    ASSERT_TRUE(history->ForEach(
        [&](const AttemptRecord& a) {
          read.push_back(a);
          return true;
        },
        error));
    EXPECT_EQ(read, (std::vector<AttemptRecord>{
                        {100, "s", "http://a/1", 200, "accepted", "", "baidu"},
                        {200, "s", "http://a/2", 200, "accepted", "", "indexnow"}}));
    std::unordered_set<std::string> links;
    ASSERT_TRUE(history->AcceptedSince("baidu", "s", 0, links, error));
    // The migrated row still counts as accepted for baidu under site s.
    EXPECT_EQ(links, std::unordered_set<std::string>{"http://a/1"});
  }
  // An earlier quorvel-push, which names no engine, still writes to it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  // An insert that leaves out the engine column must still succeed after migration, so the earlier
  // program can keep writing here.
  EXPECT_EQ(sqlite3_exec(db.get(),
                         "INSERT INTO attempts (time, site, link, http_status, outcome, message)"
                         " VALUES (300, 's', 'http://a/3', 200, 'accepted', '')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
}

// Three paths Open cannot use: a file of 5000 'x' bytes that is no database, a file in folders
// that do not exist, and the temporary folder itself. Each must give a null History and a
// non-empty error.
TEST_F(HistoryTest, ABrokenOrUnreachableFileIsAnErrorNotACrash) {
  std::ofstream(dir_ / "junk.db") << std::string(5000, 'x');
  for (const fs::path& path : {dir_ / "junk.db", dir_ / "no" / "such" / "dir" / "h.db", dir_}) {
    std::string error;
    EXPECT_EQ(History::Open(path.string(), error), nullptr) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
}

TEST_F(HistoryTest, ExportsCsvAndATable) {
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
  // This export's header ends with engine; fields holding a comma, quote or newline are quoted
  // with inner quotes doubled, and rows end in CRLF.
  EXPECT_EQ(csv.str(),
            "time,site,link,http_status,outcome,message,engine\r\n"
            "2024-05-01T02:03:04Z,s,\"http://a/1,2\",200,accepted,,baidu\r\n"
            "1970-01-01T00:00:00Z,s,\"http://a/\"\"q\"\"\",401,refused,"
            "\"HTTP 401: token is not valid\nmore\",indexnow\r\n");
  // The table: local times with their offset, control characters made visible.
  std::ostringstream table;
  ASSERT_TRUE(WriteHistory(
      *history, {.zoneAt = [](std::int64_t) { return ZoneAt{.offsetSeconds = 8 * 3600}; }}, table,
      error));
  // Time 0 is the epoch, shown as 08:00 at +8 hours; the message's newline becomes \x0a so each
  // row stays on one line.
  EXPECT_EQ(table.str(),
            "2024-05-01T10:03:04+08:00  accepted  200  baidu  s  http://a/1,2\n"
            "1970-01-01T08:00:00+08:00  refused  401  indexnow  s  http://a/\"q\"  "
            "(HTTP 401: token is not valid\\x0amore)\n");
}

}  // namespace
}  // namespace quorvel::cli
