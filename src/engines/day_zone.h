#pragma once
// The zone whose midnight ends an engine's day (its quota, its inspections): UTC, Beijing, or US
// Pacific with the US daylight-saving rules computed here, since the static program runs where
// there is no time-zone database.
#include <cstdint>

namespace quorvel::cli {

struct DayZone {
  int standardOffsetSeconds = 0;  // east of UTC
  bool usDaylightSaving = false;  // an hour ahead from the second Sunday of March, 02:00 local,
                                  // to the first Sunday of November, 02:00 local

  // Local time minus UTC at the instant `utc` (seconds since 1970).
  int OffsetAt(std::int64_t utc) const;
  // The first local midnight after `now`.
  std::int64_t NextMidnight(std::int64_t now) const;
  // The last local midnight at or before `now`: when its day began.
  std::int64_t DayStart(std::int64_t now) const;
  // The local calendar day of `utc`, counted from 1970-01-01: days between two instants as the
  // engine counts them, whatever the hours.
  std::int64_t DayNumber(std::int64_t utc) const;
};

inline constexpr DayZone kUtcDay{};
inline constexpr DayZone kBeijingDay{.standardOffsetSeconds = 8 * 3600};
inline constexpr DayZone kPacificDay{.standardOffsetSeconds = -8 * 3600, .usDaylightSaving = true};

}  // namespace quorvel::cli
