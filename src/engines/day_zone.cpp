#include "engines/day_zone.h"

#include <chrono>

namespace quorvel::cli {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : (a - b + 1) / b; }

std::int64_t Seconds(std::chrono::sys_days day) {
  return std::int64_t{day.time_since_epoch().count()} * kDay;
}

}  // namespace

int DayZone::OffsetAt(std::int64_t utc) const {
  if (!usDaylightSaving) return standardOffsetSeconds;
  using namespace std::chrono;
  const year y = year_month_day{sys_days{days{FloorDiv(utc, kDay)}}}.year();
  // Both changes happen at 02:00 local: on standard time when summer time starts, on summer time
  // when it ends.
  const std::int64_t starts =
      Seconds(sys_days{y / March / Sunday[2]}) + 2 * kHour - standardOffsetSeconds;
  const std::int64_t ends = Seconds(sys_days{y / November / Sunday[1]}) + 2 * kHour -
                            (standardOffsetSeconds + static_cast<int>(kHour));
  return utc >= starts && utc < ends ? standardOffsetSeconds + static_cast<int>(kHour)
                                     : standardOffsetSeconds;
}

std::int64_t DayZone::NextMidnight(std::int64_t now) const {
  const int offset = OffsetAt(now);
  const std::int64_t localMidnight = (FloorDiv(now + offset, kDay) + 1) * kDay;
  // The changes come at 02:00, never across a midnight, so the offset just before the midnight
  // is the one it is read in.
  return localMidnight - OffsetAt(localMidnight - offset - 1);
}

}  // namespace quorvel::cli
