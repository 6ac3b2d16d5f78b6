/*
 * Checks the local-time helpers against fixed zone offsets, and checks MissingZone, which reports
 * the zone file a TZ value needs but a given zone directory lacks. The first test passes one
 * instant through five offsets, two of them on the half hour; an empty zone name drops the name
 * from the text. The second builds a throwaway zone tree that holds only Asia/Shanghai. It expects
 * a path back only for names that would need an absent file.
 */
#include "cli/local_time.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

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
    // Offsets are in seconds: 19800 is 5.5 hours, so 22:13:20 shows as 03:43:20 with +05:30, and
    // -12600 is -3.5 hours, shown as -03:30.
    EXPECT_EQ(LocalTimeText(t, {.offsetSeconds = c.offset, .name = c.name}), c.text);
    EXPECT_EQ(OffsetTime(t, c.offset), c.iso);
  }
}

// Which TZ values name a zone file this machine lacks: the C library would show "Asia" at UTC.
TEST(LocalTimeTest, ATzNamingAZoneTheMachineLacksIsFound) {
  namespace fs = std::filesystem;
  const fs::path zones = test::MakeTempDir("quorvel-zones-");
  ASSERT_FALSE(zones.empty());
  fs::create_directories(zones / "Asia");
  // Only this one file exists, so both the bare name and the absolute path to it find it, while
  // Asia/Chongqing and Asia/Harbin do not.
  std::ofstream(zones / "Asia/Shanghai") << "TZif";
  const struct {
    std::optional<std::string> tz;
    fs::path missing;
  } cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"Asia/Shanghai", {}},
      {":Asia/Shanghai", {}},
      {"Asia/Chongqing", zones / "Asia/Chongqing"},
      {":Europe/Berlin", zones / "Europe/Berlin"},
      {"Japan", zones / "Japan"},
      {(zones / "Asia/Shanghai").string(), {}},
      {(zones / "Asia/Harbin").string(), zones / "Asia/Harbin"},
      // POSIX rules name no file; UTC needs none.
      {"CST-8", {}},
      {"<+08>-8", {}},
      {"EST5EDT,M3.2.0,M11.1.0", {}},
      {"UTC", {}},
      {":UTC", {}},
      {"Etc/UTC", {}},
  };
  for (const auto& c : cases) {
    // An empty path means nothing is missing.
    EXPECT_EQ(MissingZone(c.tz, zones), c.missing) << c.tz.value_or("(unset)");
  }
  std::error_code ec;
  fs::remove_all(zones, ec);
}

}  // namespace
}  // namespace quorvel::cli
