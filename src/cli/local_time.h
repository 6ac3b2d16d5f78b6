#pragma once
// Times as people read them in a log: the machine's local time with its zone and offset from UTC.
#include <cstdint>
#include <string>

namespace quorvel::cli {

struct ZoneAt {
  int offsetSeconds = 0;  // local time minus UTC
  std::string name;       // "CST", "China Standard Time"; may be empty
};

// The machine's zone at the instant `utcSeconds` (seconds since 1970).
ZoneAt SystemZoneAt(std::int64_t utcSeconds);

// "2026-12-13 18:58:01 CST (UTC+08:00)"; without a name "2026-12-13 18:58:01 (UTC+08:00)".
std::string LocalTimeText(std::int64_t utcSeconds, const ZoneAt& zone);

// ISO 8601 with the offset: "2026-12-13T18:58:01+08:00".
std::string OffsetTime(std::int64_t utcSeconds, int offsetSeconds);

}  // namespace quorvel::cli
