#pragma once
// "quorvel-push history": the attempts of the history database, as a table or as CSV.
#include <functional>
#include <ostream>
#include <string>

#include "cli/local_time.h"
#include "history/history.h"

namespace quorvel::cli {

struct HistoryListing {
  bool csv = false;  // CSV keeps UTC ("…Z"), for scripts; the table shows local times
  std::function<ZoneAt(std::int64_t)> zoneAt;  // the local zone at an instant
};

// Returns false with `error` set when the database cannot be read. In the table, links, sites and
// messages show their control characters as escapes; CSV, like --json, carries them as they are.
bool WriteHistory(History& history, const HistoryListing& listing, std::ostream& out,
                  std::string& error);

// RFC 4180: quoted when it holds a comma, a quote or a line break; quotes doubled.
std::string CsvField(const std::string& field);

// "2024-05-01T02:03:04Z"
std::string UtcTime(std::int64_t secondsSince1970);

}  // namespace quorvel::cli
