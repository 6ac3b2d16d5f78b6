/*
 * Turns the date text that sitemaps and feeds carry into seconds since 1970 UTC, and back into
 * text. Each parser walks the trimmed text with a Cursor and fills a Fields record whose unset
 * parts keep their defaults (January, the first, midnight, UTC). It then hands the record to
 * Seconds, which checks the ranges and does the arithmetic for both forms. A character left unread
 * makes a parse fail, so a text is read whole or not at all. FormatLinkDate and FormatDay go the
 * other way, in UTC plus an optional offset.
 */
#include "sources/link_date.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace quorvel::cli {
namespace {

using namespace std::chrono;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the four ASCII blanks are trimmed; any other leading or trailing character stays and makes
// the parse fail.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only A to Z, and the sizes must match exactly, so "GMT" equals "gmt" but "GMT " does not.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// Reads the text left to right.
class Cursor {
 public:
  // A Take, Digits or Number that fails consumes nothing, so a caller can try another reading from
  // the same place.
  explicit Cursor(std::string_view text) : rest_(text) {}

  bool AtEnd() const { return rest_.empty(); }
  // At the end Peek gives '\0', which fails every IsDigit and Take test the parsers make, so they
  // need no separate end check.
  char Peek() const { return rest_.empty() ? '\0' : rest_.front(); }
  bool Take(char c) {
    if (Peek() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  // Exactly `count` digits.
  std::optional<int> Digits(std::size_t count) {
    // Needs all `count` digits: Digits(4) on "202" or on "20x6" gives nothing and leaves the text
    // as it was.
    if (rest_.size() < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!IsDigit(rest_[i])) return std::nullopt;
      value = value * 10 + (rest_[i] - '0');
    }
    rest_.remove_prefix(count);
    return value;
  }
  // From `min` to `max` digits, as many as there are.
  std::optional<int> Number(std::size_t min, std::size_t max, std::size_t* read = nullptr) {
    std::size_t n = 0;
    while (n < rest_.size() && n < max && IsDigit(rest_[n])) ++n;
    // Fails when there are fewer than `min` digits or when a digit follows the first `max`, so
    // Number(1, 2) on "123" refuses rather than reading 12 and leaving 3; Number(2, 4) on "2026"
    // reads all four.
    if (n < min || (n < rest_.size() && IsDigit(rest_[n]))) return std::nullopt;
    if (read != nullptr) *read = n;
    return Digits(n);
  }
  // Returns how many digits it skipped, so the caller can tell a fraction mark with no digits
  // after it.
  std::size_t SkipDigits() {
    std::size_t n = 0;
    while (n < rest_.size() && IsDigit(rest_[n])) ++n;
    rest_.remove_prefix(n);
    return n;
  }
  // ASCII letters only; on any other character it returns an empty word and consumes nothing.
  std::string_view Letters() {
    std::size_t n = 0;
    while (n < rest_.size() &&
           ((rest_[n] >= 'a' && rest_[n] <= 'z') || (rest_[n] >= 'A' && rest_[n] <= 'Z'))) {
      ++n;
    }
    const std::string_view word = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return word;
  }
  void SkipBlanks() {
    while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
  }

 private:
  std::string_view rest_;
};

// The defaults are what a partial date means: "2026" alone becomes 2026-01-01T00:00:00Z.
struct Fields {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offsetSeconds = 0;  // the zone's, east of UTC positive
};

std::optional<LinkDate> Seconds(const Fields& f) {
  // Digits cannot be negative, so only the upper limits need checking; a second of 60 is let
  // through for leap seconds.
  if (f.year < 1 || f.year > 9999 || f.hour > 23 || f.minute > 59 || f.second > 60) {
    return std::nullopt;
  }
  const year_month_day date{year(f.year), month(static_cast<unsigned>(f.month)),
                            day(static_cast<unsigned>(f.day))};
  // year_month_day::ok refuses month 0 or 13 and days the month lacks: 2025-02-29 fails,
  // 2024-02-29 is read.
  if (!date.ok()) return std::nullopt;
  // A leap second is read as the first second of the next minute.
  const LinkDate at = LinkDate{sys_days(date).time_since_epoch().count()} * 86400 +
                      LinkDate{f.hour} * 3600 + LinkDate{f.minute} * 60 + f.second -
                      f.offsetSeconds;
  // The offset is taken off after the days are counted; 1970-01-02T01:00:00+01:00 gives 86400 +
  // 3600 - 3600 = 86400. An offset can push an edge date out of range: 0001-01-01T00:00:00+01:00
  // is an hour before kEarliestLinkDate and is refused.
  if (at < kEarliestLinkDate || at > kLatestLinkDate) return std::nullopt;
  return at;
}

// "+08:00", "-0500", "+08": the sign is read already.
std::optional<int> NumericOffset(Cursor& in, int sign) {
  // Two hour digits are needed; minutes may follow with or without a colon: "+08" gives 28800,
  // "+0830" gives 30600, "-05:00" gives -18000, and "+08:3" fails.
  const auto hours = in.Digits(2);
  if (!hours) return std::nullopt;
  std::optional<int> minutes = 0;
  if (in.Take(':')) {
    minutes = in.Digits(2);
  } else if (IsDigit(in.Peek())) {
    minutes = in.Digits(2);
  }
  if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return sign * (*hours * 3600 + *minutes * 60);
}

// RFC 822's named zones; military letters carry no trustworthy meaning (RFC 2822) and count as UTC.
std::optional<int> NamedOffset(std::string_view name) {
  // Hours east of UTC, turned into seconds below: "EST" gives -5 * 3600 = -18000.
  static constexpr std::array<std::pair<std::string_view, int>, 12> kZones = {{{"ut", 0},
                                                                               {"utc", 0},
                                                                               {"gmt", 0},
                                                                               {"z", 0},
                                                                               {"est", -5},
                                                                               {"edt", -4},
                                                                               {"cst", -6},
                                                                               {"cdt", -5},
                                                                               {"mst", -7},
                                                                               {"mdt", -6},
                                                                               {"pst", -8},
                                                                               {"pdt", -7}}};
  for (const auto& [zone, hours] : kZones) {
    if (EqualsIgnoringCase(name, zone)) return hours * 3600;
  }
  // Any other single letter except J gives 0; "J", a longer unknown name or an empty word gives
  // nothing and the whole date fails.
  if (name.size() == 1 && Lower(name[0]) != 'j') return 0;
  return std::nullopt;
}

}  // namespace

// Reads "2026", "2026-12", "2026-12-13" and those with a time; a zone is read only after a time,
// so "2026-12-13Z" fails at the end check.
std::optional<LinkDate> ParseW3cDate(std::string_view text) {
  Cursor in(Trimmed(text));
  Fields f;
  const auto yearValue = in.Digits(4);
  if (!yearValue) return std::nullopt;
  f.year = *yearValue;
  if (in.Take('-')) {
    const auto monthValue = in.Digits(2);
    if (!monthValue) return std::nullopt;
    f.month = *monthValue;
    if (in.Take('-')) {
      const auto dayValue = in.Digits(2);
      if (!dayValue) return std::nullopt;
      f.day = *dayValue;
      // Sitemaps written by hand often put a blank where the T belongs.
      if (in.Take('T') || in.Take('t') || in.Take(' ')) {
        const auto hour = in.Digits(2);
        const bool colon = in.Take(':');
        const auto minute = colon ? in.Digits(2) : std::nullopt;
        // A time needs hours and minutes together: "2026-12-13T08" fails, "2026-12-13 08:30" is
        // read with seconds 0.
        if (!hour || !minute) return std::nullopt;
        f.hour = *hour;
        f.minute = *minute;
        if (in.Take(':')) {
          const auto second = in.Digits(2);
          if (!second) return std::nullopt;
          f.second = *second;
          // Fractions of a second are dropped.
          if ((in.Take('.') || in.Take(',')) && in.SkipDigits() == 0) return std::nullopt;
        }
        // No zone: read as UTC, the likeliest meaning on a server.
        const bool utc = in.Take('Z') || in.Take('z');
        // A "Z" or no sign leaves the offset at 0; only a "+" or "-" reads a numeric offset.
        const int sign = utc ? 0 : in.Take('+') ? 1 : in.Take('-') ? -1 : 0;
        if (sign != 0) {
          const auto offset = NumericOffset(in, sign);
          if (!offset) return std::nullopt;
          f.offsetSeconds = *offset;
        }
      }
    }
  }
  // Anything left unread, as in "2026-12-13x", makes the whole text no date.
  if (!in.AtEnd()) return std::nullopt;
  return Seconds(f);
}

// Reads texts like "Sun, 13 Dec 2026 08:30:00 +0800" or "13 Dec 26 08:30 GMT".
std::optional<LinkDate> ParseRfc822Date(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  static constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu",
                                                            "fri", "sat", "sun"};
  Cursor in(Trimmed(text));
  Fields f;
  // An optional day of the week, short or long, then a comma.
  if (!IsDigit(in.Peek())) {
    const std::string_view weekday = in.Letters();
    // Only the first three letters are compared, so "Sunday" and "Sun" both pass and "Su" fails; a
    // weekday must be followed by a comma.
    if (weekday.size() < 3 || std::none_of(kDays.begin(), kDays.end(), [&](std::string_view d) {
          return EqualsIgnoringCase(weekday.substr(0, 3), d);
        })) {
      return std::nullopt;
    }
    in.SkipBlanks();
    if (!in.Take(',')) return std::nullopt;
    in.SkipBlanks();
  }
  const auto dayValue = in.Number(1, 2);
  if (!dayValue) return std::nullopt;
  f.day = *dayValue;
  in.SkipBlanks();
  const std::string_view monthName = in.Letters();
  // Month names also match on their first three letters: "December" and "Dec" both give index 11,
  // stored below as month 12.
  const auto month = std::find_if(kMonths.begin(), kMonths.end(), [&](std::string_view m) {
    return monthName.size() >= 3 && EqualsIgnoringCase(monthName.substr(0, 3), m);
  });
  if (month == kMonths.end()) return std::nullopt;
  f.month = static_cast<int>(month - kMonths.begin()) + 1;
  in.SkipBlanks();
  std::size_t yearDigits = 0;
  const auto yearValue = in.Number(2, 4, &yearDigits);
  // A year of 2 or 4 digits; 3 digits are refused. Two digits are read as 49 to 2049 and 50 to
  // 1950, so "26" is 2026 and "75" is 1975.
  if (!yearValue || yearDigits == 3) return std::nullopt;
  // Two-digit years as RFC 2822 reads them.
  f.year = yearDigits == 4 ? *yearValue : *yearValue + (*yearValue < 50 ? 2000 : 1900);
  in.SkipBlanks();
  // The hour may have one or two digits, but the minute and the optional seconds need exactly two.
  const auto hour = in.Number(1, 2);
  if (!hour || !in.Take(':')) return std::nullopt;
  const auto minute = in.Digits(2);
  if (!minute) return std::nullopt;
  f.hour = *hour;
  f.minute = *minute;
  if (in.Take(':')) {
    const auto second = in.Digits(2);
    if (!second) return std::nullopt;
    f.second = *second;
  }
  in.SkipBlanks();
  // No zone: read as UTC, as an HTTP date would be.
  const int sign = in.Take('+') ? 1 : in.Take('-') ? -1 : 0;
  // A numeric zone is tried first; a named one only when text is left, so a date ending after its
  // time is UTC.
  if (sign != 0) {
    const auto offset = NumericOffset(in, sign);
    if (!offset) return std::nullopt;
    f.offsetSeconds = *offset;
  } else if (!in.AtEnd()) {
    const auto offset = NamedOffset(in.Letters());
    if (!offset) return std::nullopt;
    f.offsetSeconds = *offset;
  }
  in.SkipBlanks();
  if (!in.AtEnd()) return std::nullopt;
  return Seconds(f);
}

std::optional<LinkDate> ParseLinkDate(std::string_view text) {
  // A W3C date needs four leading digits and an RFC 822 day has at most two, so no text is read by
  // both; W3C is simply tried first.
  if (auto date = ParseW3cDate(text)) return date;
  return ParseRfc822Date(text);
}

std::string FormatLinkDate(LinkDate date) {
  // Clamping keeps the year between 1 and 9999, so the four-digit year and the 32-byte buffer
  // always fit.
  date = std::clamp(date, kEarliestLinkDate, kLatestLinkDate);
  // Rounds the day toward the past for negative times: -1 gives (-1 - 86399) / 86400 = -1 day and
  // rest 86399, which is 1969-12-31T23:59:59Z.
  const LinkDate days = (date >= 0 ? date : date - 86399) / 86400;
  const LinkDate rest = date - days * 86400;
  const year_month_day ymd{sys_days(std::chrono::days(days))};
  char text[32];
  (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()),
                      unsigned(ymd.month()), unsigned(ymd.day()), static_cast<int>(rest / 3600),
                      static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

std::string FormatDay(LinkDate date, int offsetSeconds) {
  // The offset is added before formatting and the time part cut off: 2026-12-13T20:00:00Z with
  // 28800 gives "2026-12-14".
  return FormatLinkDate(date + offsetSeconds).substr(0, 10);
}

}  // namespace quorvel::cli
