#include "history/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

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
  EXPECT_EQ(read, rows);
}

TEST_F(HistoryTest, ADatabaseFromBeforeEnginesIsMigratedAndKeepsItsRows) {
  const std::string path = (dir_ / "old.db").string();
  {
    // The tables as the first quorvel-push made them, with one row.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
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
    EXPECT_EQ(links, std::unordered_set<std::string>{"http://a/1"});
  }
  // An earlier quorvel-push, which names no engine, still writes to it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  EXPECT_EQ(sqlite3_exec(db.get(),
                         "INSERT INTO attempts (time, site, link, http_status, outcome, message)"
                         " VALUES (300, 's', 'http://a/3', 200, 'accepted', '')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
}

TEST_F(HistoryTest, EarlierDatabasesGainTheEngineStateAndKeepTheirRows) {
  constexpr const char* kVersion0 =
      "CREATE TABLE attempts (id INTEGER PRIMARY KEY, time INTEGER NOT NULL,"
      " site TEXT NOT NULL, link TEXT NOT NULL, http_status INTEGER NOT NULL,"
      " outcome TEXT NOT NULL, message TEXT NOT NULL);"
      "INSERT INTO attempts (time, site, link, http_status, outcome, message)"
      " VALUES (100, 's', 'http://a/1', 200, 'accepted', '');";
  const std::string version1 = std::string(kVersion0) +
                               "ALTER TABLE attempts ADD COLUMN engine TEXT NOT NULL DEFAULT "
                               "'baidu'; PRAGMA user_version=1;";
  for (const std::string& schema : {std::string(kVersion0), version1}) {
    const std::string path = (dir_ / ("v" + std::to_string(schema.size()) + ".db")).string();
    {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
      const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
      ASSERT_EQ(sqlite3_exec(db.get(), schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db.get());
    }
    std::string error;
    const EngineState spent{.quotaUntil = 500, .retryAt = 600, .backoffSeconds = 900};
    for (int open = 0; open < 2; ++open) {  // migrated once, then opened as it is
      auto history = History::Open(path, error);
      ASSERT_TRUE(history) << error;
      EngineState state{.quotaUntil = 1};
      ASSERT_TRUE(history->ReadEngineState("baidu", "s", state, error)) << error;
      EXPECT_EQ(state, open == 0 ? EngineState{} : spent);
      if (open == 0) {
        ASSERT_TRUE(history->WriteEngineState("baidu", "s", spent, error)) << error;
      }
      // Another engine or site has a state of its own.
      ASSERT_TRUE(history->ReadEngineState("indexnow", "s", state, error)) << error;
      EXPECT_EQ(state, EngineState{});
      std::unordered_map<std::string, std::int64_t> accepted;
      ASSERT_TRUE(history->LastAccepted("baidu", "s", accepted, error)) << error;
      EXPECT_EQ(accepted, (std::unordered_map<std::string, std::int64_t>{{"http://a/1", 100}}));
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "PRAGMA user_version", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 3);
    sqlite3_finalize(statement);
  }
}

TEST_F(HistoryTest, LastAcceptedIsEachLinksLatestAcceptance) {
  std::string error;
  auto history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history) << error;
  ASSERT_TRUE(history->Record(
      std::vector<AttemptRecord>{{100, "s", "http://a/1", 200, "accepted", ""},
                                 {300, "s", "http://a/1", 200, "accepted", ""},
                                 {400, "s", "http://a/1", 400, "refused", ""},
                                 {500, "s", "http://a/2", 200, "accepted", "", "indexnow"},
                                 {600, "t", "http://a/2", 200, "accepted", ""}},
      error))
      << error;
  std::unordered_map<std::string, std::int64_t> accepted;
  ASSERT_TRUE(history->LastAccepted("baidu", "s", accepted, error)) << error;
  EXPECT_EQ(accepted, (std::unordered_map<std::string, std::int64_t>{{"http://a/1", 300}}));
}

TEST_F(HistoryTest, AVersionOneDatabaseGetsTheReasonColumnAndAnOlderWriterStillWorks) {
  const std::string path = (dir_ / "v1.db").string();
  const auto exec = [&path](const char* sql) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    EXPECT_EQ(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db.get());
  };
  // The tables of version 1 (engines, no reasons), with one failed row.
  exec(
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE attempts (id INTEGER PRIMARY KEY, time INTEGER NOT NULL,"
      " site TEXT NOT NULL, link TEXT NOT NULL, http_status INTEGER NOT NULL,"
      " outcome TEXT NOT NULL, message TEXT NOT NULL, engine TEXT NOT NULL DEFAULT 'baidu');"
      "INSERT INTO attempts (time, site, link, http_status, outcome, message, engine)"
      " VALUES (100, 's', 'http://a/1', 0, 'failed', '711', 'indexnow');"
      "PRAGMA user_version=1;");
  std::string error;
  {
    auto history = History::Open(path, error);
    ASSERT_TRUE(history) << error;
    ASSERT_TRUE(history->Record(std::vector<AttemptRecord>{{200, "s", "http://a/2", 0, "failed",
                                                            "host not found: x", "baidu", "dns"}},
                                error))
        << error;
  }
  // A version-1 writer names no reason; its rows read as telling none.
  exec(
      "INSERT INTO attempts (time, site, link, http_status, outcome, message, engine)"
      " VALUES (300, 's', 'http://a/3', 0, 'failed', '711', 'baidu')");
  auto history = History::Open(path, error);
  ASSERT_TRUE(history) << error;
  std::vector<AttemptRecord> read;
  ASSERT_TRUE(history->ForEach(
      [&](const AttemptRecord& a) {
        read.push_back(a);
        return true;
      },
      error));
  EXPECT_EQ(read, (std::vector<AttemptRecord>{
                      {100, "s", "http://a/1", 0, "failed", "711", "indexnow", ""},
                      {200, "s", "http://a/2", 0, "failed", "host not found: x", "baidu", "dns"},
                      {300, "s", "http://a/3", 0, "failed", "711", "baidu", ""}}));
}

TEST_F(HistoryTest, ABrokenOrUnreachableFileIsAnErrorNotACrash) {
  std::ofstream(dir_ / "junk.db") << std::string(5000, 'x');
  for (const fs::path& path : {dir_ / "junk.db", dir_ / "no" / "such" / "dir" / "h.db", dir_}) {
    std::string error;
    EXPECT_EQ(History::Open(path.string(), error), nullptr) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
}

}  // namespace
}  // namespace quorvel::cli
