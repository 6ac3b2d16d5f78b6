#include "history/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/temp_dir.h"
#if !defined(_WIN32)
#include "support/without_dac_override.h"
#endif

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
  // Version 3: the engine state without the inspections' day.
  const std::string version3 = version1 +
                               "ALTER TABLE attempts ADD COLUMN reason TEXT NOT NULL DEFAULT '';"
                               "CREATE TABLE engine_state (engine TEXT NOT NULL, site TEXT NOT "
                               "NULL, quota_until INTEGER NOT NULL DEFAULT 0, retry_at INTEGER "
                               "NOT NULL DEFAULT 0, backoff_seconds INTEGER NOT NULL DEFAULT 0, "
                               "PRIMARY KEY (engine, site)); PRAGMA user_version=3;";
  for (const std::string& schema : {std::string(kVersion0), version1, version3}) {
    const std::string path = (dir_ / ("v" + std::to_string(schema.size()) + ".db")).string();
    {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
      const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
      ASSERT_EQ(sqlite3_exec(db.get(), schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db.get());
    }
    std::string error;
    const EngineState spent{
        .quotaUntil = 500, .retryAt = 600, .backoffSeconds = 900, .inspectUntil = 700};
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
    EXPECT_EQ(sqlite3_column_int(statement, 0), 6);
    sqlite3_finalize(statement);
  }
}

TEST_F(HistoryTest, IndexAnswersRunsAndWhatAnEngineLearntAreKeptPerEngineAndSite) {
  std::string error;
  auto history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history) << error;
  const std::vector<IndexRecord> answers = {
      {.time = 100,
       .engine = "google",
       .site = "g",
       .link = "http://a/1",
       .state = "not_indexed",
       .fields = R"({"verdict":"NEUTRAL"})"},
      {.time = 200,
       .engine = "google",
       .site = "g",
       .link = "http://a/1",
       .state = "indexed",
       .fields = R"({"verdict":"PASS"})",
       .lastCrawl = 150},
      {.time = 150,
       .engine = "google",
       .site = "g",
       .link = "http://a/2",
       .state = "unknown",
       .why = "no reply",
       .reason = "timeout"},
      {.time = 300,
       .engine = "bing",
       .site = "g",
       .link = "http://a/1",
       .state = "crawled",
       .pageStatus = 200},
      {.time = 300, .engine = "google", .site = "other", .link = "http://a/1", .state = "indexed"},
  };
  ASSERT_TRUE(history->RecordIndex(answers, error)) << error;
  std::unordered_map<std::string, IndexRecord> latest;
  ASSERT_TRUE(history->LatestIndex("google", "g", latest, error)) << error;
  ASSERT_EQ(latest.size(), 2U);
  EXPECT_EQ(latest.at("http://a/1"), answers[1]);
  EXPECT_EQ(latest.at("http://a/2"), answers[2]);
  std::int64_t count = 0;
  ASSERT_TRUE(history->CountIndexSince("google", "g", 150, count, error)) << error;
  EXPECT_EQ(count, 2);
  std::vector<IndexRecord> all;
  ASSERT_TRUE(history->ForEachIndex(
      [&](const IndexRecord& r) {
        all.push_back(r);
        return true;
      },
      error));
  EXPECT_EQ(all, answers);

  const std::vector<RunRecord> runs = {
      {.time = 10, .engine = "baidu", .site = "b", .command = "push", .exitCode = 2, .remain = 0},
      {.time = 20, .engine = "google", .site = "g", .command = "status", .exitCode = 0}};
  for (const RunRecord& run : runs) ASSERT_TRUE(history->RecordRun(run, error)) << error;
  std::vector<RunRecord> readRuns;
  ASSERT_TRUE(history->ForEachRun(
      [&](const RunRecord& r) {
        readRuns.push_back(r);
        return true;
      },
      error));
  EXPECT_EQ(readRuns, runs);

  ASSERT_TRUE(history->WriteLearnt("google", "g", {{"property:a", "https://a/"}}, error));
  ASSERT_TRUE(
      history->WriteLearnt("google", "g", {{"property:a", "sc-domain:a"}, {"x", "1"}}, error));
  std::map<std::string, std::string> learnt;
  ASSERT_TRUE(history->ReadLearnt("google", "g", learnt, error)) << error;
  EXPECT_EQ(learnt,
            (std::map<std::string, std::string>{{"property:a", "sc-domain:a"}, {"x", "1"}}));
  learnt.clear();
  ASSERT_TRUE(history->ReadLearnt("google", "other", learnt, error)) << error;
  EXPECT_TRUE(learnt.empty());

  // The links an engine was asked to take, in the order first asked.
  ASSERT_TRUE(history->Record(
      std::vector<AttemptRecord>{{1, "g", "http://a/2", 0, "failed", "", "google"},
                                 {2, "g", "http://a/1", 200, "accepted", "", "google"},
                                 {3, "g", "http://a/2", 200, "accepted", "", "google"},
                                 {4, "g", "http://a/9", 200, "accepted", "", "bing"}},
      error));
  std::vector<std::string> known;
  ASSERT_TRUE(history->KnownLinks("google", "g", known, error)) << error;
  EXPECT_EQ(known, (std::vector<std::string>{"http://a/2", "http://a/1"}));
}

TEST_F(HistoryTest, PageChecksRobotsFilesAndVerdictsAreReplacedNotAdded) {
  std::string error;
  const std::string path = (dir_ / "h.db").string();
  const PageRecord first{.link = "https://a.com/1",
                         .time = 100,
                         .status = 301,
                         .final = "https://a.com/2",
                         .canonical = "https://a.com/2",
                         .noindex = "* baiduspider",
                         .etag = "\"x\"",
                         .lastModified = "Mon, 01 Jan 2024 00:00:00 GMT"};
  PageRecord again = first;
  again.time = 200;
  again.status = 200;
  again.final.clear();
  const PageRecord other{.link = "https://a.com/3", .time = 150, .reason = "dns", .detail = "x"};
  const RobotsRecord robots{
      .origin = "https://a.com", .time = 100, .status = 200, .body = std::string("a\0b", 3)};
  const PageVerdictRecord verdict{.time = 100,
                                  .engine = "baidu",
                                  .site = "s",
                                  .link = "https://a.com/1",
                                  .reason = "redirect",
                                  .message = "m",
                                  .sentAs = "https://a.com/2"};
  PageVerdictRecord passed = verdict;
  passed.time = 200;
  passed.reason.clear();
  passed.sentAs.clear();
  {
    auto history = History::Open(path, error);
    ASSERT_TRUE(history) << error;
    ASSERT_TRUE(history->WritePages(std::vector{first, other}, error)) << error;
    ASSERT_TRUE(history->WritePages(std::vector{again}, error)) << error;
    ASSERT_TRUE(history->WriteRobots(std::vector{robots}, error)) << error;
    ASSERT_TRUE(history->RecordPageVerdicts(std::vector{verdict}, error)) << error;
    ASSERT_TRUE(history->RecordPageVerdicts(std::vector{passed}, error)) << error;
  }
  // Read back from the file by another opening.
  auto history = History::Open(path, error);
  ASSERT_TRUE(history) << error;
  std::unordered_map<std::string, PageRecord> pages;
  ASSERT_TRUE(history->ReadPages(pages, error)) << error;
  EXPECT_EQ(pages, (std::unordered_map<std::string, PageRecord>{{again.link, again},
                                                                {other.link, other}}));
  std::unordered_map<std::string, RobotsRecord> files;
  ASSERT_TRUE(history->ReadRobots(files, error)) << error;
  EXPECT_EQ(files, (std::unordered_map<std::string, RobotsRecord>{{robots.origin, robots}}));
  std::vector<PageVerdictRecord> verdicts;
  ASSERT_TRUE(history->ForEachPageVerdict(
      [&](const PageVerdictRecord& v) { return verdicts.push_back(v), true; }, error))
      << error;
  EXPECT_EQ(verdicts, std::vector{passed});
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

#if !defined(_WIN32)
// Another user's history in a folder this user may not write, its writer gone (SQLite removed
// the shared-memory file a reader would need): opening it to write fails, as it did for every
// command, but it can be read; nothing can be written through it, and one of an earlier version
// that cannot be brought up to date is refused.
TEST_F(HistoryTest, AHistoryThisUserMayNotWriteIsReadAsItStands) {
  const fs::path folder = dir_ / "site";
  fs::create_directories(folder);
  const std::string path = (folder / "h.db").string();
  const std::vector<AttemptRecord> rows = {{100, "s1", "http://a/1", 200, "accepted", ""}};
  std::string error;
  {
    const auto writer = History::Open(path, error);
    ASSERT_TRUE(writer) << error;
    ASSERT_TRUE(writer->Record(rows, error)) << error;
  }
  const std::string old = (folder / "old.db").string();
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(old.c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE attempts (id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  }
  for (const fs::path& file : fs::directory_iterator(folder)) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::others_read);
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    const test::WithoutDacOverride asAnotherUser;
    EXPECT_EQ(History::Open(path, error, 100), nullptr);
    const auto reader = History::OpenToRead(path, error);
    ASSERT_TRUE(reader) << error;
    std::vector<AttemptRecord> read;
    ASSERT_TRUE(reader->ForEach(
        [&](const AttemptRecord& a) {
          read.push_back(a);
          return true;
        },
        error))
        << error;
    EXPECT_EQ(read, rows);
    EXPECT_FALSE(reader->Record(rows, error));
    EXPECT_EQ(History::OpenToRead(old, error), nullptr);
    EXPECT_NE(error.find("earlier version"), std::string::npos) << error;
  }
  fs::permissions(folder, fs::perms::owner_all);
}
#endif

}  // namespace
}  // namespace quorvel::cli

namespace quorvel::cli {
namespace {

// A version-5 database kept links as their sources spelt them; opened by version 6, every link is
// in its normal form, rows that become one keep the later state, and no attempt is lost.
TEST_F(HistoryTest, AVersionFiveDatabaseKeepsEveryLinkInItsNormalForm) {
  const std::string path = (dir_ / "v5.db").string();
  const std::string raw = "https://例子.COM/标签";
  const std::string normal = "https://xn--fsqu00a.com/%E6%A0%87%E7%AD%BE";
  std::string error;
  {
    auto history = History::Open(path, error);
    ASSERT_TRUE(history) << error;
    const std::vector<AttemptRecord> attempts = {
        {100, "s", raw, 200, "accepted", ""},
        {200, "s", normal, 400, "refused", "bad"},
        {300, "s", "no link at all", 200, "accepted", ""},
    };
    ASSERT_TRUE(history->Record(attempts, error)) << error;
    ASSERT_TRUE(history->RecordIndex(std::vector<IndexRecord>{{.time = 50,
                                                               .engine = "google",
                                                               .site = "g",
                                                               .link = raw,
                                                               .state = "indexed",
                                                               .fields = "{}"}},
                                     error))
        << error;
    // The raw spelling's check is the later one; the normal one's verdict is.
    ASSERT_TRUE(history->WritePages(
        std::vector<PageRecord>{
            {.link = raw, .time = 300, .status = 200, .canonical = raw},
            {.link = normal, .time = 200, .status = 404},
        },
        error))
        << error;
    ASSERT_TRUE(history->RecordPageVerdicts(
        std::vector<PageVerdictRecord>{
            {.time = 100,
             .engine = "baidu",
             .site = "s",
             .link = raw,
             .reason = "redirect",
             .sentAs = raw + "/2"},
            {.time = 400, .engine = "baidu", .site = "s", .link = normal},
            {.time = 10, .engine = "bing", .site = "b", .link = raw, .reason = "robots"},
        },
        error))
        << error;
  }
  {
    sqlite3* rawDb = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &rawDb), SQLITE_OK);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(rawDb, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db.get(), "PRAGMA user_version=5", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  auto history = History::Open(path, error);
  ASSERT_TRUE(history) << error;

  std::vector<AttemptRecord> attempts;
  ASSERT_TRUE(
      history->ForEach([&](const AttemptRecord& a) { return attempts.push_back(a), true; }, error))
      << error;
  ASSERT_EQ(attempts.size(), 3U);
  EXPECT_EQ(attempts[0].link, normal);
  EXPECT_EQ(attempts[1].link, normal);
  EXPECT_EQ(attempts[2].link, "no link at all");
  std::unordered_map<std::string, std::int64_t> accepted;
  ASSERT_TRUE(history->LastAccepted("baidu", "s", accepted, error)) << error;
  EXPECT_EQ(accepted, (std::unordered_map<std::string, std::int64_t>{{normal, 100},
                                                                     {"no link at all", 300}}));

  std::unordered_map<std::string, IndexRecord> answers;
  ASSERT_TRUE(history->LatestIndex("google", "g", answers, error)) << error;
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(answers.begin()->first, normal);

  std::unordered_map<std::string, PageRecord> pages;
  ASSERT_TRUE(history->ReadPages(pages, error)) << error;
  ASSERT_EQ(pages.size(), 1U);
  EXPECT_EQ(pages.at(normal).time, 300);
  EXPECT_EQ(pages.at(normal).status, 200);
  EXPECT_EQ(pages.at(normal).canonical, normal);

  std::vector<PageVerdictRecord> verdicts;
  ASSERT_TRUE(history->ForEachPageVerdict(
      [&](const PageVerdictRecord& v) { return verdicts.push_back(v), true; }, error))
      << error;
  ASSERT_EQ(verdicts.size(), 2U);
  for (const PageVerdictRecord& v : verdicts) {
    EXPECT_EQ(v.link, normal);
    EXPECT_EQ(v.time, v.engine == "baidu" ? 400 : 10) << v.engine;
  }

  // Version 6 rewrites once: a link written in another form later is left to its writer.
  ASSERT_TRUE(
      history->Record(std::vector<AttemptRecord>{{500, "s", raw, 200, "accepted", ""}}, error));
  history.reset();
  history = History::Open(path, error);
  ASSERT_TRUE(history) << error;
  accepted.clear();
  ASSERT_TRUE(history->LastAccepted("baidu", "s", accepted, error)) << error;
  EXPECT_EQ(accepted.at(raw), 500);
}

}  // namespace
}  // namespace quorvel::cli
