/*
 * Keeps the run history in one SQLite file. Open creates or upgrades the schema inside one
 * immediate transaction, and OpenToRead opens a file that is already current without writing to
 * it. Every other method reads or writes a single table through a prepared statement. Writes that
 * carry many rows run in one transaction, so a batch is stored whole or not at all. Each method
 * reports failure as false, with Why's text from the handle's last SQLite error in `error`.
 */
#include "history/history.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "history/link_migration.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// How long a writer waits between tries while another process holds the database.
constexpr std::chrono::milliseconds kBusyRetry{10};

// Lets Statement finalize its SQLite statement when it leaves scope, on every early return of the
// functions below.
struct Finalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// The base table, with a partial index that holds only accepted rows keyed by site, link and time.
// IF NOT EXISTS lets Migrate run this on every open, whatever the file's version.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS attempts (
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  site TEXT NOT NULL,
  link TEXT NOT NULL,
  http_status INTEGER NOT NULL,
  outcome TEXT NOT NULL,
  message TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS attempts_accepted ON attempts (site, link, time)
  WHERE outcome = 'accepted';
)sql";

// Version 1 names the engine of each attempt; version 2 keeps why an attempt failed. Columns are
// added, never the table rebuilt, so an earlier quorvel-push still reads and writes the file (its
// rows are Baidu's, the default, and tell no reason). Version 3 adds what is remembered of each
// engine and site between runs, in a table of its own that earlier versions never look at.
// Version 4 adds the engines' answers about pages, the end of each engine's part of a run, what
// an engine learnt of a site, and when the day's inspections are spent. Version 5 adds what the
// page check found of each page and robots.txt, and its verdicts per engine. Version 6 keeps every
// link in its normal form (link_migration.h): the rows of earlier versions are rewritten once.
constexpr int kSchemaVersion = 6;
// SQLite's ADD COLUMN needs a non-null default for a NOT NULL column, and this default also names
// the engine of every row stored before the column existed.
constexpr const char* kAddEngine =
    "ALTER TABLE attempts ADD COLUMN engine TEXT NOT NULL DEFAULT 'baidu'";
// Rows stored before this column existed read an empty reason.
constexpr const char* kAddReason =
    "ALTER TABLE attempts ADD COLUMN reason TEXT NOT NULL DEFAULT ''";
// One row per engine and site, held in a table of its own; WriteEngineState updates that row in
// place.
constexpr const char* kAddEngineState = R"sql(
CREATE TABLE IF NOT EXISTS engine_state (
  engine TEXT NOT NULL,
  site TEXT NOT NULL,
  quota_until INTEGER NOT NULL DEFAULT 0,
  retry_at INTEGER NOT NULL DEFAULT 0,
  backoff_seconds INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (engine, site)
);
)sql";

// IF NOT EXISTS on each table lets Migrate run the whole script on every open. index_answers keeps
// every answer, runs keeps every run, and learnt holds one value per engine, site and name.
constexpr const char* kAddVersion4 = R"sql(
CREATE TABLE IF NOT EXISTS index_answers (
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  engine TEXT NOT NULL,
  site TEXT NOT NULL,
  link TEXT NOT NULL,
  state TEXT NOT NULL,
  fields TEXT NOT NULL,
  why TEXT NOT NULL,
  reason TEXT NOT NULL,
  last_crawl INTEGER,
  page_status INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS index_answers_link ON index_answers (engine, site, link, time);
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  engine TEXT NOT NULL,
  site TEXT NOT NULL,
  command TEXT NOT NULL,
  exit_code INTEGER NOT NULL,
  remain INTEGER
);
CREATE TABLE IF NOT EXISTS learnt (
  engine TEXT NOT NULL,
  site TEXT NOT NULL,
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (engine, site, name)
);
)sql";
// page_checks holds one row per link and robots_files one per origin, so later writes replace
// them; page_verdicts holds one row per engine, site and link.
constexpr const char* kAddVersion5 = R"sql(
CREATE TABLE IF NOT EXISTS page_checks (
  link TEXT PRIMARY KEY,
  time INTEGER NOT NULL,
  status INTEGER NOT NULL,
  reason TEXT NOT NULL,
  detail TEXT NOT NULL,
  final TEXT NOT NULL,
  canonical TEXT NOT NULL,
  noindex TEXT NOT NULL,
  etag TEXT NOT NULL,
  last_modified TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS robots_files (
  origin TEXT PRIMARY KEY,
  time INTEGER NOT NULL,
  status INTEGER NOT NULL,
  body BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS page_verdicts (
  engine TEXT NOT NULL,
  site TEXT NOT NULL,
  link TEXT NOT NULL,
  time INTEGER NOT NULL,
  reason TEXT NOT NULL,
  message TEXT NOT NULL,
  sent_as TEXT NOT NULL,
  PRIMARY KEY (engine, site, link)
);
)sql";
constexpr const char* kAddInspectUntil =
    "ALTER TABLE engine_state ADD COLUMN inspect_until INTEGER NOT NULL DEFAULT 0";

std::string Why(sqlite3* db, std::string_view what) {
  // sqlite3_open_v2 can leave a null handle when it cannot allocate one, hence the fallback text;
  // otherwise the handle's last error follows the label.
  return std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  // The SQL text itself becomes the error's label, so a failed migration names the statement that
  // failed.
  error = Why(db, sql);
  return false;
}

Statement Prepare(sqlite3* db, const char* sql, std::string& error) {
  sqlite3_stmt* statement = nullptr;
  // On failure, any half-made statement is finalized and a null Statement is returned; every
  // caller tests it before use.
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    error = Why(db, "prepare");
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before the statement
  // steps; the explicit length keeps embedded NUL bytes.
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string Column(sqlite3_stmt* statement, int index) {
  // SQL NULL reads as an empty string. The byte count is taken after the text pointer, the order
  // SQLite gives for the length to match the converted text.
  const auto* text = sqlite3_column_text(statement, index);
  return text == nullptr
             ? std::string()
             : std::string(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

// `table` has column `name`.
bool HasColumn(sqlite3* db, const char* table, const char* name, bool& has, std::string& error) {
  // `table` is spliced into the SQL text, so only the constant table names used in Migrate belong
  // here.
  const std::string pragma = std::string("PRAGMA table_info(") + table + ")";
  const Statement query = Prepare(db, pragma.c_str(), error);
  if (!query) return false;
  has = false;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
    // Column 1 of table_info is the column's name. The loop reads every row so that it ends at
    // SQLITE_DONE, which tells a stepping error apart from an absent column.
    const auto* column = sqlite3_column_text(query.get(), 1);
    if (column != nullptr && std::string_view(reinterpret_cast<const char*>(column)) == name) {
      has = true;
    }
  }
  if (step != SQLITE_DONE) {
    error = Why(db, "reading the history's columns");
    return false;
  }
  return true;
}

// Inside the opening transaction: brings the tables to kSchemaVersion.
bool Migrate(sqlite3* db, std::string& error) {
  // The stored version is read first because NormalizeStoredLinks must run only for files below 6.
  // A new file reads 0.
  int version = 0;
  {
    // Finalized before the migration: an open statement keeps tables from being dropped.
    const Statement before = Prepare(db, "PRAGMA user_version", error);
    if (!before) return false;
    if (sqlite3_step(before.get()) == SQLITE_ROW) version = sqlite3_column_int(before.get(), 0);
  }
  // Each step below either uses IF NOT EXISTS or checks before it adds, so a file that is already
  // current passes through without changes.
  if (!Exec(db, kSchema, error)) return false;
  bool hasEngine = false;
  if (!HasColumn(db, "attempts", "engine", hasEngine, error)) return false;
  if (!hasEngine && !Exec(db, kAddEngine, error)) return false;
  bool hasReason = false;
  if (!HasColumn(db, "attempts", "reason", hasReason, error)) return false;
  if (!hasReason && !Exec(db, kAddReason, error)) return false;
  if (!Exec(db, kAddEngineState, error)) return false;
  bool hasInspectUntil = false;
  if (!HasColumn(db, "engine_state", "inspect_until", hasInspectUntil, error)) return false;
  if (!hasInspectUntil && !Exec(db, kAddInspectUntil, error)) return false;
  if (!Exec(db, kAddVersion4, error)) return false;
  if (!Exec(db, kAddVersion5, error)) return false;
  // A new file also passes here, at version 0, with empty tables and so nothing to rewrite.
  // Afterwards the version is 6 and this never runs again.
  if (version < 6 && !NormalizeStoredLinks(db, error)) return false;
  // A later version's number stays: its file is only written the way this version writes.
  if (version >= kSchemaVersion) return true;
  // Reached only for files below kSchemaVersion, after every step above has succeeded; a file at
  // 4, for example, is raised to 6 here.
  const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  return Exec(db, setVersion.c_str(), error);
}

// Switching a new database to WAL takes a lock for which SQLite does not call the busy handler:
// two runs that create the file at the same moment would see "database is locked" at once.
bool EnableWal(sqlite3* db, int busyTimeoutMs, std::string& error) {
  // The busy timeout doubles as this loop's deadline: with 5000 ms, a try is repeated every
  // kBusyRetry (10 ms) for about five seconds before the lock error is returned.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
  for (;;) {
    const int result = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return true;
    // Errors other than busy or locked fail at once, because only a lock held by another process
    // can clear by waiting.
    if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= deadline) {
      error = Why(db, "PRAGMA journal_mode=WAL");
      return false;
    }
    std::this_thread::sleep_for(kBusyRetry);
  }
}

// Runs `query` to its end, calling `row` for each row; false (with `error`) when reading failed
// (a `row` returning false stops early, which is no failure).
bool EachRow(sqlite3* db, sqlite3_stmt* query, const std::function<bool(sqlite3_stmt*)>& row,
             std::string& error) {
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query)) == SQLITE_ROW) {
    // A visitor that returns false ends the read as a success; CountIndexSince does this after its
    // single row.
    if (!row(query)) return true;
  }
  if (step != SQLITE_DONE) {
    error = Why(db, Tr("reading the history"));
    return false;
  }
  return true;
}

// Runs `body` inside one write transaction, rolled back when it fails.
bool InTransaction(sqlite3* db, const std::function<bool()>& body, std::string& error) {
  // IMMEDIATE takes the write lock at once, so waiting for another writer happens here, under the
  // busy timeout, before any statement of the body runs.
  if (!Exec(db, "BEGIN IMMEDIATE", error)) return false;
  if (body() && Exec(db, "COMMIT", error)) return true;
  // The rollback's own result is ignored, because `error` already holds the cause from the body or
  // from COMMIT.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool StepDone(sqlite3* db, sqlite3_stmt* statement, std::string& error) {
  // Only writes step here, so SQLITE_ROW counts as a failure too. The reset runs either way, so
  // the same statement can take the next row's values.
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  if (!done) error = Why(db, Tr("writing the history"));
  sqlite3_reset(statement);
  return done;
}

// Runs `sql` once for each of `rows`, all in one transaction, `bind` giving a row's values;
// nothing at all for no rows.
template <typename Row, typename Bind>
bool WriteRows(sqlite3* db, const char* sql, std::span<const Row> rows, const Bind& bind,
               std::string& error) {
  // Empty input opens no transaction, so a run with nothing to record takes no write lock.
  if (rows.empty()) return true;
  return InTransaction(
      db,
      [&] {
        // One statement is prepared per batch and reused for every row. Each bind callback sets
        // all of the statement's parameters, so no value is carried over from the row before.
        const Statement statement = Prepare(db, sql, error);
        if (!statement) return false;
        for (const Row& row : rows) {
          bind(statement.get(), row);
          // The first failing row ends the loop, and InTransaction rolls back every row of the
          // batch.
          if (!StepDone(db, statement.get(), error)) return false;
        }
        return true;
      },
      error);
}

// Tells SQL NULL apart from 0, which last_crawl and remain need, since sqlite3_column_int64 would
// read NULL as 0.
std::optional<std::int64_t> OptionalInt(sqlite3_stmt* statement, int index) {
  if (sqlite3_column_type(statement, index) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(statement, index);
}

void BindOptional(sqlite3_stmt* statement, int index, const std::optional<std::int64_t>& value) {
  if (value) {
    sqlite3_bind_int64(statement, index, *value);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

// IndexRow reads these columns by position 0 to 9, so this list and IndexRow must change together.
constexpr const char* kIndexColumns =
    "time, engine, site, link, state, fields, why, reason, last_crawl, page_status";

IndexRecord IndexRow(sqlite3_stmt* q) {
  return {.time = sqlite3_column_int64(q, 0),
          .engine = Column(q, 1),
          .site = Column(q, 2),
          .link = Column(q, 3),
          .state = Column(q, 4),
          .fields = Column(q, 5),
          .why = Column(q, 6),
          .reason = Column(q, 7),
          .lastCrawl = OptionalInt(q, 8),
          .pageStatus = sqlite3_column_int(q, 9)};
}

}  // namespace

// sqlite3_close_v2 does nothing with a null handle, and it waits for open statements before it
// closes, so the deleter also serves a failed open.
void History::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

History::History(sqlite3* db) : db_(db) {}
History::~History() = default;

std::unique_ptr<History> History::Open(const std::string& path, std::string& error,
                                       int busyTimeoutMs) {
  sqlite3* raw = nullptr;
  // With NOMUTEX, SQLite does not serialize calls on the handle, so a single History must not be
  // used from two threads at once.
  const int opened =
      sqlite3_open_v2(path.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<History> history(new History(raw));  // owns the handle even when opening failed
  if (opened != SQLITE_OK) {
    error = Why(raw, Tr("cannot open {}", path));
    return nullptr;
  }
  sqlite3* db = history->db_.get();
  // The busy timeout makes later statements wait for another process's lock; switching to WAL gets
  // its own retry loop in EnableWal.
  sqlite3_busy_timeout(db, busyTimeoutMs);
  // WAL: readers never block the writer; NORMAL sync keeps every commit through a crash of the
  // process (a power cut may lose the last ones, never the file).
  if (!EnableWal(db, busyTimeoutMs, error) || !Exec(db, "PRAGMA synchronous=NORMAL", error) ||
      !Exec(db, "BEGIN IMMEDIATE", error)) {
    // The failed step's message is wrapped with the path, and returning releases `history`, which
    // closes the handle.
    error = Tr("cannot open {}: {}", path, error);
    return nullptr;
  }
  // Migrate runs inside the BEGIN IMMEDIATE taken above. Two processes opening one old file
  // therefore upgrade it one after the other, and the second finds it already current.
  if (!Migrate(db, error) || !Exec(db, "COMMIT", error)) {
    // On any failure the whole upgrade is rolled back: added columns, tables, rewritten links and
    // the version number alike.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    error = Tr("cannot open {}: {}", path, error);
    return nullptr;
  }
  return history;
}

namespace {

// An SQLite URI of `path` (percent-encoding what a URI gives a meaning) with `query`.
std::string FileUri(const std::string& path, const char* query) {
  // On Windows, C:\data\h%1.db becomes file:/C:/data/h%251.db?mode=ro: backslashes turn into
  // slashes, a drive letter gets a leading slash, and the characters % ? # are percent-encoded
  // because SQLite's URI parser gives them a meaning.
  std::string uri = "file:";
  std::string shown = path;
#if defined(_WIN32)
  std::replace(shown.begin(), shown.end(), '\\', '/');
  if (shown.size() > 1 && shown[1] == ':') uri += '/';  // file:/C:/...
#endif
  for (const char c : shown) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      // The high nibble comes first and then the low one, so '#' (0x23) becomes %23.
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 0x0F];
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

}  // namespace

std::unique_ptr<History> History::OpenToRead(const std::string& path, std::string& error,
                                             int busyTimeoutMs) {
  // A WAL database is read through its shared-memory file, which a user who may not write the
  // folder cannot make when the writer left none: such a file is then read as it stands on disk
  // (immutable), the writer's last commits there since it closed.
  for (const char* query : {"mode=ro", "immutable=1"}) {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(FileUri(path, query).c_str(), &raw,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<History> history(new History(raw));
    // A failed open ends the search at once; only a failure on the first read sends the loop on to
    // the next mode.
    if (opened != SQLITE_OK) {
      error = Why(raw, Tr("cannot open {}", path));
      return nullptr;
    }
    sqlite3* db = history->db_.get();
    sqlite3_busy_timeout(db, busyTimeoutMs);
    const Statement version = Prepare(db, "PRAGMA user_version", error);
    // Reading user_version is the first access to the file's contents, so this read, not the open,
    // decides whether the mode works.
    const int step = version ? sqlite3_step(version.get()) : SQLITE_ERROR;
    if (step != SQLITE_ROW) {
      error = Tr("cannot open {}: {}", path, Why(db, Tr("reading the history")));
      continue;
    }
    // A file opened read-only cannot be migrated, so a file below kSchemaVersion is refused rather
    // than read with missing tables or columns. A file from a later version is read as it is.
    if (sqlite3_column_int(version.get(), 0) < kSchemaVersion) {
      error =
          Tr("cannot open {}: it was written by an earlier version, and only a user who may "
             "write it can bring it up to date",
             path);
      return nullptr;
    }
    return history;
  }
  // Reached when both modes failed their first read; `error` then holds the message from the
  // immutable try.
  return nullptr;
}

bool History::AcceptedSince(const std::string& engine, const std::string& site, std::int64_t since,
                            std::unordered_set<std::string>& links, std::string& error) {
  // Adds to `links` without clearing it first, so several calls can fill one set. DISTINCT returns
  // each link once, however often it was accepted.
  const Statement query = Prepare(db_.get(),
                                  "SELECT DISTINCT link FROM attempts WHERE site = ?1 AND "
                                  "outcome = 'accepted' AND time >= ?2 AND engine = ?3",
                                  error);
  if (!query) return false;
  BindText(query.get(), 1, site);
  sqlite3_bind_int64(query.get(), 2, since);
  BindText(query.get(), 3, engine);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW) links.insert(Column(query.get(), 0));
  if (step != SQLITE_DONE) {
    error = Why(db_.get(), Tr("reading the history"));
    return false;
  }
  return true;
}

bool History::LastAccepted(const std::string& engine, const std::string& site,
                           std::unordered_map<std::string, std::int64_t>& links,
                           std::string& error) {
  // MAX(time) per link gives its latest acceptance. Links found overwrite their entries in
  // `links`, and other entries are kept.
  const Statement query = Prepare(db_.get(),
                                  "SELECT link, MAX(time) FROM attempts WHERE site = ?1 AND "
                                  "outcome = 'accepted' AND engine = ?2 GROUP BY link",
                                  error);
  if (!query) return false;
  BindText(query.get(), 1, site);
  BindText(query.get(), 2, engine);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
    links[Column(query.get(), 0)] = sqlite3_column_int64(query.get(), 1);
  }
  if (step != SQLITE_DONE) {
    error = Why(db_.get(), "reading the history");
    return false;
  }
  return true;
}

bool History::ReadEngineState(const std::string& engine, const std::string& site,
                              EngineState& state, std::string& error) {
  const Statement query =
      Prepare(db_.get(),
              "SELECT quota_until, retry_at, backoff_seconds, inspect_until FROM "
              "engine_state WHERE engine = ?1 AND site = ?2",
              error);
  if (!query) return false;
  BindText(query.get(), 1, engine);
  BindText(query.get(), 2, site);
  // `state` is reset first, so an engine and site with no row read as the all-zero EngineState,
  // meaning nothing is known. The primary key allows at most one row.
  state = {};
  const int step = sqlite3_step(query.get());
  if (step == SQLITE_ROW) {
    state = {.quotaUntil = sqlite3_column_int64(query.get(), 0),
             .retryAt = sqlite3_column_int64(query.get(), 1),
             .backoffSeconds = sqlite3_column_int64(query.get(), 2),
             .inspectUntil = sqlite3_column_int64(query.get(), 3)};
  } else if (step != SQLITE_DONE) {
    error = Why(db_.get(), "reading the history");
    return false;
  }
  return true;
}

bool History::WriteEngineState(const std::string& engine, const std::string& site,
                               const EngineState& state, std::string& error) {
  // The first write inserts a row; later writes replace all four values. Callers therefore pass
  // the whole state, as StateAfterRun returns it, not just the fields they changed.
  const Statement upsert =
      Prepare(db_.get(),
              "INSERT INTO engine_state (engine, site, quota_until, retry_at, backoff_seconds, "
              "inspect_until) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (engine, site) DO "
              "UPDATE SET quota_until = excluded.quota_until, retry_at = excluded.retry_at, "
              "backoff_seconds = excluded.backoff_seconds, inspect_until = excluded.inspect_until",
              error);
  if (!upsert) return false;
  BindText(upsert.get(), 1, engine);
  BindText(upsert.get(), 2, site);
  sqlite3_bind_int64(upsert.get(), 3, state.quotaUntil);
  sqlite3_bind_int64(upsert.get(), 4, state.retryAt);
  sqlite3_bind_int64(upsert.get(), 5, state.backoffSeconds);
  sqlite3_bind_int64(upsert.get(), 6, state.inspectUntil);
  if (sqlite3_step(upsert.get()) != SQLITE_DONE) {
    error = Why(db_.get(), "writing the history");
    return false;
  }
  return true;
}

bool History::Record(std::span<const AttemptRecord> attempts, std::string& error) {
  // All attempts go in one transaction, so either every row is stored or none is. The outcome is
  // stored as given, and both the partial index and the acceptance queries match only the text
  // 'accepted'.
  return WriteRows(
      db_.get(),
      "INSERT INTO attempts (time, site, link, http_status, outcome, message, engine, reason) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      attempts,
      [](sqlite3_stmt* insert, const AttemptRecord& a) {
        sqlite3_bind_int64(insert, 1, a.time);
        BindText(insert, 2, a.site);
        BindText(insert, 3, a.link);
        sqlite3_bind_int(insert, 4, a.httpStatus);
        BindText(insert, 5, a.outcome);
        BindText(insert, 6, a.message);
        BindText(insert, 7, a.engine);
        BindText(insert, 8, a.reason);
      },
      error);
}

bool History::ForEach(const std::function<bool(const AttemptRecord&)>& visit, std::string& error) {
  // Rows come in insertion order by id, and a visitor that returns false stops the walk without an
  // error.
  const Statement query = Prepare(
      db_.get(),
      "SELECT time, site, link, http_status, outcome, message, engine, reason FROM attempts "
      "ORDER BY id",
      error);
  if (!query) return false;
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        return visit({.time = sqlite3_column_int64(q, 0),
                      .site = Column(q, 1),
                      .link = Column(q, 2),
                      .httpStatus = sqlite3_column_int(q, 3),
                      .outcome = Column(q, 4),
                      .message = Column(q, 5),
                      .engine = Column(q, 6),
                      .reason = Column(q, 7)});
      },
      error);
}

bool History::KnownLinks(const std::string& engine, const std::string& site,
                         std::vector<std::string>& links, std::string& error) {
  // Each link comes once, ordered by its first attempt (MIN(id)), and is appended after whatever
  // `links` already holds.
  const Statement query = Prepare(db_.get(),
                                  "SELECT link FROM attempts WHERE engine = ?1 AND site = ?2 "
                                  "GROUP BY link ORDER BY MIN(id)",
                                  error);
  if (!query) return false;
  BindText(query.get(), 1, engine);
  BindText(query.get(), 2, site);
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        links.push_back(Column(q, 0));
        return true;
      },
      error);
}

bool History::RecordIndex(std::span<const IndexRecord> answers, std::string& error) {
  // The column list is shared with the reads through kIndexColumns, and the bind positions 1 to 10
  // follow its order.
  const std::string sql = std::string("INSERT INTO index_answers (") + kIndexColumns +
                          ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
  return WriteRows(
      db_.get(), sql.c_str(), answers,
      [](sqlite3_stmt* insert, const IndexRecord& a) {
        sqlite3_bind_int64(insert, 1, a.time);
        BindText(insert, 2, a.engine);
        BindText(insert, 3, a.site);
        BindText(insert, 4, a.link);
        BindText(insert, 5, a.state);
        BindText(insert, 6, a.fields);
        BindText(insert, 7, a.why);
        BindText(insert, 8, a.reason);
        BindOptional(insert, 9, a.lastCrawl);
        sqlite3_bind_int(insert, 10, a.pageStatus);
      },
      error);
}

bool History::LatestIndex(const std::string& engine, const std::string& site,
                          std::unordered_map<std::string, IndexRecord>& answers, std::string& error,
                          bool told) {
  // The latest row of each link: the one with the highest id among its rows.
  const std::string sql = std::string("SELECT ") + kIndexColumns +
                          " FROM index_answers WHERE id IN (SELECT MAX(id) FROM index_answers "
                          "WHERE engine = ?1 AND site = ?2" +
                          (told ? " AND state != 'unknown'" : "") + " GROUP BY link)";
  // With `told`, rows whose state is 'unknown' are dropped before the maximum id is taken. If a
  // link has id 5 'indexed' and id 9 'unknown', told yields row 5, and otherwise row 9.
  const Statement query = Prepare(db_.get(), sql.c_str(), error);
  if (!query) return false;
  BindText(query.get(), 1, engine);
  BindText(query.get(), 2, site);
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        IndexRecord record = IndexRow(q);
        // The key is copied before `record` is moved. In an assignment the right side runs first,
        // so reading record.link for the key afterwards would see a moved-from string.
        std::string link = record.link;
        answers[std::move(link)] = std::move(record);
        return true;
      },
      error);
}

bool History::CountIndexSince(const std::string& engine, const std::string& site,
                              std::int64_t since, std::int64_t& count, std::string& error) {
  const Statement query = Prepare(db_.get(),
                                  "SELECT COUNT(*) FROM index_answers WHERE engine = ?1 AND "
                                  "site = ?2 AND time >= ?3",
                                  error);
  if (!query) return false;
  BindText(query.get(), 1, engine);
  BindText(query.get(), 2, site);
  sqlite3_bind_int64(query.get(), 3, since);
  // COUNT(*) always yields exactly one row; the visitor stores it and returns false to stop.
  count = 0;
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        count = sqlite3_column_int64(q, 0);
        return false;
      },
      error);
}

bool History::ForEachIndex(const std::function<bool(const IndexRecord&)>& visit,
                           std::string& error) {
  const std::string sql =
      std::string("SELECT ") + kIndexColumns + " FROM index_answers ORDER BY id";
  const Statement query = Prepare(db_.get(), sql.c_str(), error);
  if (!query) return false;
  // Rows come in insertion order, so a link's answers appear oldest first.
  return EachRow(
      db_.get(), query.get(), [&](sqlite3_stmt* q) { return visit(IndexRow(q)); }, error);
}

bool History::RecordRun(const RunRecord& run, std::string& error) {
  // One row per call, with no explicit transaction, so SQLite commits it on its own. `remain`
  // stays NULL when the engine told no quota.
  const Statement insert =
      Prepare(db_.get(),
              "INSERT INTO runs (time, engine, site, command, exit_code, remain) VALUES (?1, ?2, "
              "?3, ?4, ?5, ?6)",
              error);
  if (!insert) return false;
  sqlite3_bind_int64(insert.get(), 1, run.time);
  BindText(insert.get(), 2, run.engine);
  BindText(insert.get(), 3, run.site);
  BindText(insert.get(), 4, run.command);
  sqlite3_bind_int(insert.get(), 5, run.exitCode);
  BindOptional(insert.get(), 6, run.remain);
  return StepDone(db_.get(), insert.get(), error);
}

bool History::ForEachRun(const std::function<bool(const RunRecord&)>& visit, std::string& error) {
  const Statement query =
      Prepare(db_.get(),
              "SELECT time, engine, site, command, exit_code, remain FROM runs ORDER BY id", error);
  if (!query) return false;
  // Rows come in insertion order by id; a visitor that returns false stops the walk.
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        return visit({.time = sqlite3_column_int64(q, 0),
                      .engine = Column(q, 1),
                      .site = Column(q, 2),
                      .command = Column(q, 3),
                      .exitCode = sqlite3_column_int(q, 4),
                      .remain = OptionalInt(q, 5)});
      },
      error);
}

bool History::ReadLearnt(const std::string& engine, const std::string& site,
                         std::map<std::string, std::string>& learnt, std::string& error) {
  const Statement query =
      Prepare(db_.get(), "SELECT name, value FROM learnt WHERE engine = ?1 AND site = ?2", error);
  if (!query) return false;
  BindText(query.get(), 1, engine);
  BindText(query.get(), 2, site);
  // Merges into `learnt`: names found overwrite their entries, and other entries are kept.
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        learnt[Column(q, 0)] = Column(q, 1);
        return true;
      },
      error);
}

bool History::WriteLearnt(const std::string& engine, const std::string& site,
                          const std::map<std::string, std::string>& learnt, std::string& error) {
  // With no entries, no transaction is opened.
  if (learnt.empty()) return true;
  return InTransaction(
      db_.get(),
      [&] {
        // One upsert per name: names already stored for this engine and site get the new value,
        // and stored names that are not passed stay as they were.
        const Statement upsert =
            Prepare(db_.get(),
                    "INSERT INTO learnt (engine, site, name, value) VALUES (?1, ?2, ?3, ?4) ON "
                    "CONFLICT (engine, site, name) DO UPDATE SET value = excluded.value",
                    error);
        if (!upsert) return false;
        for (const auto& [name, value] : learnt) {
          BindText(upsert.get(), 1, engine);
          BindText(upsert.get(), 2, site);
          BindText(upsert.get(), 3, name);
          BindText(upsert.get(), 4, value);
          if (!StepDone(db_.get(), upsert.get(), error)) return false;
        }
        return true;
      },
      error);
}

bool History::ReadPages(std::unordered_map<std::string, PageRecord>& pages, std::string& error) {
  const Statement query = Prepare(db_.get(),
                                  "SELECT link, time, status, reason, detail, final, canonical, "
                                  "noindex, etag, last_modified FROM page_checks",
                                  error);
  if (!query) return false;
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        PageRecord page{.link = Column(q, 0),
                        .time = sqlite3_column_int64(q, 1),
                        .status = sqlite3_column_int(q, 2),
                        .reason = Column(q, 3),
                        .detail = Column(q, 4),
                        .final = Column(q, 5),
                        .canonical = Column(q, 6),
                        .noindex = Column(q, 7),
                        .etag = Column(q, 8),
                        .lastModified = Column(q, 9)};
        // The link is copied before `page` is moved into the map, for the same reason as in
        // LatestIndex.
        std::string link = page.link;
        pages.insert_or_assign(std::move(link), std::move(page));
        return true;
      },
      error);
}

bool History::WritePages(std::span<const PageRecord> pages, std::string& error) {
  // INSERT OR REPLACE on the link key keeps only the latest check of each page.
  return WriteRows(
      db_.get(),
      "INSERT OR REPLACE INTO page_checks (link, time, status, reason, detail, final, "
      "canonical, noindex, etag, last_modified) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
      "?8, ?9, ?10)",
      pages,
      [](sqlite3_stmt* upsert, const PageRecord& page) {
        BindText(upsert, 1, page.link);
        sqlite3_bind_int64(upsert, 2, page.time);
        sqlite3_bind_int(upsert, 3, page.status);
        BindText(upsert, 4, page.reason);
        BindText(upsert, 5, page.detail);
        BindText(upsert, 6, page.final);
        BindText(upsert, 7, page.canonical);
        BindText(upsert, 8, page.noindex);
        BindText(upsert, 9, page.etag);
        BindText(upsert, 10, page.lastModified);
      },
      error);
}

bool History::ReadRobots(std::unordered_map<std::string, RobotsRecord>& files, std::string& error) {
  const Statement query =
      Prepare(db_.get(), "SELECT origin, time, status, body FROM robots_files", error);
  if (!query) return false;
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        // The body column is a BLOB. Column reads it with its full byte count, so bytes after a
        // NUL survive.
        RobotsRecord file{.origin = Column(q, 0),
                          .time = sqlite3_column_int64(q, 1),
                          .status = sqlite3_column_int(q, 2),
                          .body = Column(q, 3)};
        std::string origin = file.origin;
        files.insert_or_assign(std::move(origin), std::move(file));
        return true;
      },
      error);
}

bool History::WriteRobots(std::span<const RobotsRecord> files, std::string& error) {
  return WriteRows(
      db_.get(),
      "INSERT OR REPLACE INTO robots_files (origin, time, status, body) VALUES (?1, "
      "?2, ?3, ?4)",
      files,
      [](sqlite3_stmt* upsert, const RobotsRecord& file) {
        BindText(upsert, 1, file.origin);
        sqlite3_bind_int64(upsert, 2, file.time);
        sqlite3_bind_int(upsert, 3, file.status);
        // The body is bound as a BLOB, so the robots.txt bytes are stored unchanged, whatever
        // their encoding.
        sqlite3_bind_blob(upsert, 4, file.body.data(), static_cast<int>(file.body.size()),
                          SQLITE_TRANSIENT);
      },
      error);
}

bool History::RecordPageVerdicts(std::span<const PageVerdictRecord> verdicts, std::string& error) {
  // Replacing on (engine, site, link) leaves each page with only its latest verdict per engine and
  // site.
  return WriteRows(
      db_.get(),
      "INSERT OR REPLACE INTO page_verdicts (engine, site, link, time, reason, "
      "message, sent_as) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      verdicts,
      [](sqlite3_stmt* upsert, const PageVerdictRecord& v) {
        BindText(upsert, 1, v.engine);
        BindText(upsert, 2, v.site);
        BindText(upsert, 3, v.link);
        sqlite3_bind_int64(upsert, 4, v.time);
        BindText(upsert, 5, v.reason);
        BindText(upsert, 6, v.message);
        BindText(upsert, 7, v.sentAs);
      },
      error);
}

bool History::ForEachPageVerdict(const std::function<bool(const PageVerdictRecord&)>& visit,
                                 std::string& error) {
  // Ordered by engine, site and link, not by time, since the table keeps just one row for each of
  // those triples.
  const Statement query = Prepare(db_.get(),
                                  "SELECT time, engine, site, link, reason, message, sent_as FROM "
                                  "page_verdicts ORDER BY engine, site, link",
                                  error);
  if (!query) return false;
  return EachRow(
      db_.get(), query.get(),
      [&](sqlite3_stmt* q) {
        return visit({.time = sqlite3_column_int64(q, 0),
                      .engine = Column(q, 1),
                      .site = Column(q, 2),
                      .link = Column(q, 3),
                      .reason = Column(q, 4),
                      .message = Column(q, 5),
                      .sentAs = Column(q, 6)});
      },
      error);
}

}  // namespace quorvel::cli
