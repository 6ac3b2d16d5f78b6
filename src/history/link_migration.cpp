/*
 * Rewrites every stored link in an open database to its normal form. It registers normal_link as
 * an SQL function over NormalLink, runs one batch of statements with sqlite3_exec, then removes
 * the function again. Attempts and index answers are rewritten in place. In page checks and page
 * verdicts, rows whose links normalize alike are first reduced to one, so that no key repeats
 * after the rewrite. The batch holds no BEGIN of its own.
 */
#include "history/link_migration.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>

#include "text/normal_link.h"

namespace quorvel::cli {
namespace {

// normal_link(x): x's normal form, or x itself when it has none.
void NormalLinkFunction(sqlite3_context* context, int /*count*/, sqlite3_value** values) {
  const auto* text = sqlite3_value_text(values[0]);
  // A NULL argument is returned as it is, so NULL columns stay NULL.
  if (text == nullptr) {
    sqlite3_result_value(context, values[0]);
    return;
  }
  // The byte count is read after sqlite3_value_text, so it measures that UTF-8 text.
  const std::string_view link(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_value_bytes(values[0])));
  const std::optional<std::string> normal = NormalLink(link);
  // A link with no normal form is returned unchanged, so the "link <> normal_link(link)" tests
  // leave its row alone.
  if (!normal) {
    sqlite3_result_value(context, values[0]);
    return;
  }
  // SQLITE_TRANSIENT makes SQLite copy the text, since `normal` is destroyed on return.
  sqlite3_result_text(context, normal->data(), static_cast<int>(normal->size()), SQLITE_TRANSIENT);
}

// Keyed tables: of the rows that become one, the latest (then the last written) stays. The
// temporary table holds each row's normal link once, indexed, so the pairing is no square of
// the table.
constexpr const char* kMigration = R"sql(
UPDATE attempts SET link = normal_link(link) WHERE link <> normal_link(link);
UPDATE index_answers SET link = normal_link(link) WHERE link <> normal_link(link);

CREATE TEMP TABLE normal_checks AS
  SELECT rowid AS id, normal_link(link) AS normal, time FROM page_checks;
CREATE INDEX temp.normal_checks_key ON normal_checks (normal);
DELETE FROM page_checks WHERE rowid IN (
  SELECT a.id FROM normal_checks AS a JOIN normal_checks AS b
    ON a.normal = b.normal AND a.id <> b.id
  WHERE b.time > a.time OR (b.time = a.time AND b.id > a.id));
DROP TABLE temp.normal_checks;
UPDATE page_checks SET link = normal_link(link) WHERE link <> normal_link(link);
UPDATE page_checks SET canonical = normal_link(canonical) WHERE canonical <> normal_link(canonical);

CREATE TEMP TABLE normal_verdicts AS
  SELECT rowid AS id, engine, site, normal_link(link) AS normal, time FROM page_verdicts;
CREATE INDEX temp.normal_verdicts_key ON normal_verdicts (engine, site, normal);
DELETE FROM page_verdicts WHERE rowid IN (
  SELECT a.id FROM normal_verdicts AS a JOIN normal_verdicts AS b
    ON a.engine = b.engine AND a.site = b.site AND a.normal = b.normal AND a.id <> b.id
  WHERE b.time > a.time OR (b.time = a.time AND b.id > a.id));
DROP TABLE temp.normal_verdicts;
UPDATE page_verdicts SET link = normal_link(link) WHERE link <> normal_link(link);
UPDATE page_verdicts SET sent_as = normal_link(sent_as) WHERE sent_as <> normal_link(sent_as);
)sql";

}  // namespace

// If two page_checks rows normalize to the same link with times 5 and 9, the time-5 row is
// deleted. At equal times the higher rowid stays, so exactly one row per key survives before the
// links are rewritten.
bool NormalizeStoredLinks(sqlite3* db, std::string& error) {
  // Registered as deterministic so SQLite may reuse one result for equal inputs within a
  // statement.
  if (sqlite3_create_function(db, "normal_link", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                              &NormalLinkFunction, nullptr, nullptr) != SQLITE_OK) {
    error = std::string("normal_link: ") + sqlite3_errmsg(db);
    return false;
  }
  char* message = nullptr;
  const int result = sqlite3_exec(db, kMigration, nullptr, nullptr, &message);
  if (result != SQLITE_OK) {
    error = std::string("normalizing the stored links: ") +
            (message != nullptr ? message : sqlite3_errmsg(db));
  }
  sqlite3_free(message);
  // Later statements of this connection never name it.
  sqlite3_create_function(db, "normal_link", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
  // The result is the batch's alone, so removing the function cannot turn success into failure.
  return result == SQLITE_OK;
}

}  // namespace quorvel::cli
