/*
 * Checks ParseLinkDate, which turns W3C/RFC 3339 and RFC 822/1123 text into a LinkDate, a count of
 * seconds since the Unix epoch. Anything malformed, out of range or trailing extra text gives
 * nullopt. FormatLinkDate and FormatDay turn a LinkDate back into UTC text: FormatLinkDate clamps
 * to the years 1 to 9999, and FormatDay takes an offset in seconds. A final round trip requires
 * that formatting and parsing agree at both ends of the range and around the epoch.
 */
#include "sources/link_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvel::cli {
namespace {

constexpr LinkDate k2024 = 1704067200;        // 2024-01-01T00:00:00Z
// k2024 plus 10 h 20 min 30 s (37230 s). A time without seconds reads as 30 s earlier.
constexpr LinkDate k2024At = 1704104430;      // 2024-01-01T10:20:30Z
constexpr LinkDate kHttpExample = 784111777;  // 1994-11-06T08:49:37Z

TEST(LinkDateTest, ReadsW3cAndRfc822Forms) {
  const struct {
    std::string text;
    std::optional<LinkDate> date;
  } cases[] = {
      // W3C datetime and RFC 3339, from a bare year to fractions of seconds.
      {"2024", k2024},
      {"2024-01", k2024},
      {"2024-01-01", k2024},
      {"  2024-01-01\n", k2024},
      {"2024-01-01T10:20Z", k2024At - 30},
      {"2024-01-01T10:20:30Z", k2024At},
      {"2024-01-01t10:20:30z", k2024At},
      {"2024-01-01T10:20:30.123456789Z", k2024At},
      {"2024-01-01T18:20:30+08:00", k2024At},
      {"2024-01-01T05:20:30-05:00", k2024At},
      {"2024-01-01T18:20:30+0800", k2024At},
      {"2024-01-01 10:20:30", k2024At},  // no zone: UTC
      {"2023-12-31T23:59:60Z", k2024},   // a leap second
      {"0001-01-01T00:00:00Z", kEarliestLinkDate},
      {"9999-12-31T23:59:59Z", kLatestLinkDate},
      // RFC 822 and RFC 1123, with named and numeric zones.
      {"Sun, 06 Nov 1994 08:49:37 GMT", kHttpExample},
      {"Sun, 6 Nov 1994 08:49:37 +0000", kHttpExample},
      {"06 Nov 1994 08:49:37 UT", kHttpExample},
      {"Sunday, 06 November 1994 08:49:37 GMT", kHttpExample},
      {"Sun, 06 Nov 94 08:49:37 GMT", kHttpExample},
      {"Sun, 06 Nov 1994 03:49:37 EST", kHttpExample},
      {"Sun, 06 Nov 1994 00:49:37 PST", kHttpExample},
      {"Sun, 06 Nov 1994 16:49:37 +0800", kHttpExample},
      {"Sun, 06 Nov 1994 16:49:37 +08:00", kHttpExample},
      {"sun, 06 nov 1994 08:49 gmt", kHttpExample - 37},
      {"Sun, 06 Nov 1994 08:49:37", kHttpExample},  // no zone: UTC
      {"Mon, 01 Jan 2024 00:00:00 Z", k2024},
      // Not dates: undated, never a guess.
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"2024-01-01T24:00:00Z", std::nullopt},
      {"2024-01-01T10:60Z", std::nullopt},
      {"2024-01-01T10Z", std::nullopt},
      {"2024-01-01T10:20:30+24:00", std::nullopt},
      {"2024-01-01T10:20:30.Z", std::nullopt},
      {"2024-01-01Tjunk", std::nullopt},
      {"24-01-01", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"0001-01-01T00:00:00+01:00", std::nullopt},  // before the year 1
      {"9999-12-31T23:59:59-01:00", std::nullopt},  // after 9999
      {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
      {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
      {"Sun 06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 XYZ", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 J", std::nullopt},
      {"Sun, 06 Nov 994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 8-49 GMT", std::nullopt},
      {"Sun, 999999999999999999 Nov 1994 08:49:37 GMT", std::nullopt},
      {"2024-01-01T10:20:30." + std::string(500, '9') + "Z", k2024At},
  };
  // The quotes in the failure message show leading and trailing whitespace in the case text.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseLinkDate(c.text), c.date) << '"' << c.text << '"';
  }
}

TEST(LinkDateTest, FormatsAndReadsBack) {
  EXPECT_EQ(FormatLinkDate(k2024At), "2024-01-01T10:20:30Z");
  // The epoch is 0, so -1 is the last second of 1969.
  EXPECT_EQ(FormatLinkDate(-1), "1969-12-31T23:59:59Z");
  // Values outside the range are clamped to the earliest or latest date instead of failing.
  EXPECT_EQ(FormatLinkDate(kEarliestLinkDate - 5), "0001-01-01T00:00:00Z");
  EXPECT_EQ(FormatLinkDate(kLatestLinkDate + 5), "9999-12-31T23:59:59Z");
  EXPECT_EQ(FormatDay(k2024 - 1), "2023-12-31");
  // The second argument is an offset in seconds. With +8 h, the last second of 2023 UTC already
  // falls on 2024-01-01.
  EXPECT_EQ(FormatDay(k2024 - 1, 8 * 3600), "2024-01-01");
  for (const LinkDate date :
       {kEarliestLinkDate, LinkDate{-86401}, LinkDate{0}, kHttpExample, k2024At, kLatestLinkDate}) {
    // Each value must survive formatting and parsing unchanged, including a negative day before
    // the epoch.
    EXPECT_EQ(ParseLinkDate(FormatLinkDate(date)), date) << date;
  }
}

}  // namespace
}  // namespace quorvel::cli
