#pragma once
// Times as people read them in a log: the machine's local time with its zone and offset from UTC.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvel::cli {

struct ZoneAt {
  int offsetSeconds = 0;  // local time minus UTC
  std::string name;       // "CST", "China Standard Time"; may be empty
};

// The machine's zone at the instant `utcSeconds` (seconds since 1970); UTC when TZ names a zone
// the machine does not have (MissingZone).
ZoneAt SystemZoneAt(std::int64_t utcSeconds);

// The zone file TZ names when the machine does not have it, else empty. The C library then keeps
// UTC and calls it by a piece of the name ("Asia"), so the program says so and uses UTC by name.
// `tz` is TZ's value: a POSIX rule ("CST-8") names no file; UTC's names need none.
std::filesystem::path MissingZone(const std::optional<std::string>& tz,
                                  const std::filesystem::path& zoneFolder);

// The one line to say when TZ names a zone this machine lacks, else empty (never on Windows,
// whose zone is no file).
std::string MissingZoneNotice(
    const std::function<std::optional<std::string>(const char*)>& environment);

// "2026-12-13 18:58:01 CST (UTC+08:00)"; without a name "2026-12-13 18:58:01 (UTC+08:00)".
std::string LocalTimeText(std::int64_t utcSeconds, const ZoneAt& zone);

// ISO 8601 with the offset: "2026-12-13T18:58:01+08:00".
std::string OffsetTime(std::int64_t utcSeconds, int offsetSeconds);

}  // namespace quorvel::cli
