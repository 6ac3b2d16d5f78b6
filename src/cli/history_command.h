#pragma once
// "quorvel-push history": the attempts of the history database, as a table or as CSV.
#include <ostream>
#include <string>

#include "cli/history.h"

namespace quorvel::cli {

// Returns false with `error` set when the database cannot be read.
bool WriteHistory(History& history, bool csv, std::ostream& out, std::string& error);

// RFC 4180: quoted when it holds a comma, a quote or a line break; quotes doubled.
std::string CsvField(const std::string& field);

// "2024-05-01T02:03:04Z"
std::string UtcTime(std::int64_t secondsSince1970);

}  // namespace quorvel::cli
