/*
 * Lists the history database's attempts, one line each, walked through History::ForEach. CSV
 * output has a header row, CRLF line ends, UTC times and raw text. The table shows local times and
 * escapes control characters in the text it did not make.
 */
#include "cli/history_command.h"

#include "cli/visible_text.h"

namespace quorvel::cli {

std::string CsvField(const std::string& field) {
  // Example: the field He said "hi", x becomes "He said ""hi"", x" once quoted. A field without
  // those characters is returned unchanged.
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string UtcTime(std::int64_t secondsSince1970) {
  const std::string time = OffsetTime(secondsSince1970, 0);
  // With offset 0, the last six characters are replaced by "Z", giving the form "…T02:03:04Z".
  return time.substr(0, time.size() - 6) + "Z";
}

bool WriteHistory(History& history, const HistoryListing& listing, std::ostream& out,
                  std::string& error) {
  // New columns come last in CSV, so scripts that read the columns before them by place still work.
  if (listing.csv) out << "time,site,link,http_status,outcome,message,engine,reason\r\n";
  return history.ForEach(
      [&](const AttemptRecord& a) {
        const std::string status = std::to_string(a.httpStatus);
        if (listing.csv) {
          // Data for programs, as --json: the text as it is, quoted.
          out << UtcTime(a.time) << ',' << CsvField(a.site) << ',' << CsvField(a.link) << ','
              << status << ',' << a.outcome << ',' << CsvField(a.message) << ','
              << CsvField(a.engine) << ',' << CsvField(a.reason) << "\r\n";
        } else {
          // Without a zone function, the table shows times at offset 0.
          const int offset = listing.zoneAt ? listing.zoneAt(a.time).offsetSeconds : 0;
          out << OffsetTime(a.time, offset) << "  " << a.outcome;
          if (!a.reason.empty()) out << " [" << Visible(a.reason) << "]";
          out << "  " << status << "  " << Visible(a.engine) << "  " << Visible(a.site) << "  "
              << Visible(a.link);
          if (!a.message.empty()) out << "  (" << Visible(a.message) << ")";
          out << "\n";
        }
        // Reports whether every write so far has succeeded.
        return static_cast<bool>(out);
      },
      error);
}

}  // namespace quorvel::cli
