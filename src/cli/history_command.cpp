#include "cli/history_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace quorvel::cli {

std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string UtcTime(std::int64_t secondsSince1970) {
  using namespace std::chrono;
  // Years 1970 to 9999: a hand-edited row never leaves the calendar's range.
  const sys_seconds time{seconds(std::clamp<std::int64_t>(secondsSince1970, 0, 253402300799))};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", int(date.year()),
                      unsigned(date.month()), unsigned(date.day()),
                      static_cast<long long>(clock.hours().count()),
                      static_cast<long long>(clock.minutes().count()),
                      static_cast<long long>(clock.seconds().count()));
  return text;
}

bool WriteHistory(History& history, bool csv, std::ostream& out, std::string& error) {
  // New columns come last in CSV, so scripts that read the columns before them by place still work.
  if (csv) out << "time,site,link,http_status,outcome,message,engine,reason\r\n";
  return history.ForEach(
      [&](const AttemptRecord& a) {
        const std::string status = std::to_string(a.httpStatus);
        if (csv) {
          out << UtcTime(a.time) << ',' << CsvField(a.site) << ',' << CsvField(a.link) << ','
              << status << ',' << a.outcome << ',' << CsvField(a.message) << ','
              << CsvField(a.engine) << ',' << CsvField(a.reason) << "\r\n";
        } else {
          out << UtcTime(a.time) << "  " << a.outcome;
          if (!a.reason.empty()) out << " [" << a.reason << "]";
          out << "  " << status << "  " << a.engine << "  " << a.site << "  " << a.link;
          if (!a.message.empty()) out << "  (" << a.message << ")";
          out << "\n";
        }
        return static_cast<bool>(out);
      },
      error);
}

}  // namespace quorvel::cli
