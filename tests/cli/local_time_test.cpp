#include "cli/local_time.h"

#include <gtest/gtest.h>

namespace quorvel::cli {
namespace {

TEST(LocalTimeTest, ShowsTheZoneAndItsOffset) {
  const std::int64_t t = 1700000000;  // 2023-11-14T22:13:20Z
  const struct {
    int offset;
    const char* name;
    const char* text;
    const char* iso;
  } cases[] = {
      {8 * 3600, "CST", "2023-11-15 06:13:20 CST (UTC+08:00)", "2023-11-15T06:13:20+08:00"},
      {0, "UTC", "2023-11-14 22:13:20 UTC (UTC+00:00)", "2023-11-14T22:13:20+00:00"},
      {-5 * 3600, "EST", "2023-11-14 17:13:20 EST (UTC-05:00)", "2023-11-14T17:13:20-05:00"},
      {19800, "", "2023-11-15 03:43:20 (UTC+05:30)", "2023-11-15T03:43:20+05:30"},
      {-12600, "NST", "2023-11-14 18:43:20 NST (UTC-03:30)", "2023-11-14T18:43:20-03:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocalTimeText(t, {.offsetSeconds = c.offset, .name = c.name}), c.text);
    EXPECT_EQ(OffsetTime(t, c.offset), c.iso);
  }
}

}  // namespace
}  // namespace quorvel::cli
