#include "engines/day_zone.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorvel::cli {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kNow = 1'797'120'000;  // 2026-12-13T00:00:00Z
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kCstMidnight = kNow + 16 * kHour;  // 2026-12-14T00:00+08:00

TEST(DayZoneTest, ADayEndsAtItsZonesMidnightAcrossBothDaylightSavingChanges) {
  const struct {
    const char* what;
    DayZone zone;
    std::int64_t now;
    std::int64_t end;
  } cases[] = {
      {"UTC", kUtcDay, kNow, kNow + kDay},
      {"UTC, a second before", kUtcDay, kNow - 1, kNow},
      {"UTC, before 1970", kUtcDay, -1, 0},
      {"UTC, a day before 1970", kUtcDay, -kDay, 0},
      {"Beijing, a second before", kBeijingDay, kCstMidnight - 1, kCstMidnight},
      {"Beijing, at midnight", kBeijingDay, kCstMidnight, kCstMidnight + kDay},
      {"Beijing, noon UTC", kBeijingDay, kNow + 12 * 3600, kCstMidnight},
      {"Pacific, winter", kPacificDay, 1797163200 /* 12-13T12:00Z */, 1797235200 /* 12-14T08Z */},
      {"Pacific, the day before summer time", kPacificDay, 1772884800 /* 03-07T12Z */,
       1772956800 /* 03-08T08Z */},
      {"Pacific, 01:00 on the day summer time starts", kPacificDay, 1772960400 /* 03-08T09Z */,
       1773039600 /* 03-09T07Z */},
      {"Pacific, 03:00 on the day summer time starts", kPacificDay, 1772964000 /* 03-08T10Z */,
       1773039600},
      {"Pacific, the day before summer time ends", kPacificDay, 1793448000 /* 10-31T12Z */,
       1793516400 /* 11-01T07Z */},
      {"Pacific, the first 01:30 of the day summer time ends", kPacificDay,
       1793521800 /* 11-01T08:30Z */, 1793606400 /* 11-02T08Z */},
      {"Pacific, the second 01:30", kPacificDay, 1793525400 /* 11-01T09:30Z */, 1793606400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.zone.NextMidnight(c.now), c.end) << c.what;
    // The day that ends there began at the midnight before it, 23, 24 or 25 hours earlier.
    const std::int64_t start = c.zone.DayStart(c.now);
    EXPECT_LE(start, c.now) << c.what;
    EXPECT_EQ(c.zone.NextMidnight(start), c.end) << c.what;
    EXPECT_EQ(c.zone.DayStart(c.end - 1), start) << c.what;
  }
  // Summer time's first day is 23 hours long, its last 25.
  EXPECT_EQ(kPacificDay.DayStart(1773039600 - 1), 1772956800);  // 2026-03-08T00:00-08:00
  EXPECT_EQ(kPacificDay.DayStart(1793606400 - 1), 1793516400);  // 2026-11-01T00:00-07:00

  // The offset changes at 02:00 local on both days, to the second.
  EXPECT_EQ(kPacificDay.OffsetAt(1772963999), -8 * 3600);  // 2026-03-08T01:59:59-08:00
  EXPECT_EQ(kPacificDay.OffsetAt(1772963999 + 1), -7 * 3600);
  EXPECT_EQ(kPacificDay.OffsetAt(1793523599), -7 * 3600);  // 2026-11-01T01:59:59-07:00
  EXPECT_EQ(kPacificDay.OffsetAt(1793523599 + 1), -8 * 3600);
  EXPECT_EQ(kBeijingDay.OffsetAt(1793523600), 8 * 3600);
}

TEST(DayZoneTest, DaysAreCountedOnTheZonesCalendarWhateverTheHour) {
  const struct {
    const char* what;
    DayZone zone;
    std::int64_t from;
    std::int64_t to;
    std::int64_t days;
  } cases[] = {
      {"Beijing, a cron's 02:00 a week after a run that ended at 02:00:05", kBeijingDay,
       kCstMidnight + 2 * kHour + 5, kCstMidnight + 7 * kDay + 2 * kHour, 7},
      {"Beijing, a second across midnight", kBeijingDay, kCstMidnight - 1, kCstMidnight, 1},
      {"UTC, the same two instants", kUtcDay, kCstMidnight - 1, kCstMidnight, 0},
      {"UTC, nearly a day within one day", kUtcDay, kNow, kNow + kDay - 1, 0},
      {"UTC, across 1970", kUtcDay, -1, 0, 1},
      {"Pacific, the 23-hour day summer time starts", kPacificDay, 1772956800 /* 03-08T00-08 */,
       1773039600 /* 03-09T00-07 */, 1},
      {"Pacific, its last second", kPacificDay, 1772956800, 1773039600 - 1, 0},
      {"Pacific, the 25-hour day summer time ends", kPacificDay, 1793516400 /* 11-01T00-07 */,
       1793606400 - 1 /* 11-01T23:59:59-08 */, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.zone.DayNumber(c.to) - c.zone.DayNumber(c.from), c.days) << c.what;
  }
  EXPECT_EQ(kUtcDay.DayNumber(kNow), kNow / kDay);
}

}  // namespace
}  // namespace quorvel::cli
