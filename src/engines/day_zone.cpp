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

namespace {

// The local midnight `days` after the one that began `now`'s day, as an instant. The changes come
// at 02:00, hours from any midnight, so the offset an hour's error away from the midnight is the
// one it is read in.
std::int64_t MidnightAfter(const DayZone& zone, std::int64_t now, std::int64_t days) {
  const int offset = zone.OffsetAt(now);
  const std::int64_t localMidnight = (FloorDiv(now + offset, kDay) + days) * kDay;
  return localMidnight - zone.OffsetAt(localMidnight - offset);
}

}  // namespace

std::int64_t DayZone::NextMidnight(std::int64_t now) const { return MidnightAfter(*this, now, 1); }

std::int64_t DayZone::DayStart(std::int64_t now) const { return MidnightAfter(*this, now, 0); }

std::int64_t DayZone::DayNumber(std::int64_t utc) const {
  return FloorDiv(utc + OffsetAt(utc), kDay);
}

}  // namespace quorvel::cli
