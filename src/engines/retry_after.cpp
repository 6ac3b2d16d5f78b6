/*
 * Reads the Retry-After header from a raw header block and turns it into a wait. HeaderLine finds
 * the first line whose name matches case-insensitively, and Trimmed strips its value. RetryAfter
 * then reads the value as whole seconds or, failing that, as an IMF-fixdate parsed by ImfFixdate
 * and measured against the caller's now. SecondsNow supplies that now from an injected clock or
 * from the system clock.
 */
#include "engines/retry_after.h"

#include <algorithm>
#include <array>

#include "text/text_search.h"

namespace quorvel::cli {
namespace {

// Larger delays are read as this: the caller caps its wait far below it anyway.
constexpr std::int64_t kMaxSeconds = std::int64_t{1} << 40;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// `name` must already be lower case, since only the line's part is lowered. The colon must follow
// the name directly, so "Retry-After : 5" is not matched.
std::optional<std::string_view> HeaderLine(std::string_view block, std::string_view name) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    const std::string_view line = block.substr(0, end);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        AsciiLower(line.substr(0, name.size())) == name) {
      // Trimmed also drops the CR of a CRLF line ending.
      return Trimmed(line.substr(name.size() + 1));
    }
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// It is called only on the fixed 2- and 4-digit fields of a date, so the int cannot overflow.
std::optional<int> Digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", as seconds since 1970.
std::optional<std::int64_t> ImfFixdate(std::string_view text) {
  using namespace std::chrono;
  constexpr std::string_view kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The fixed layout has 29 characters, with the day name at 0, the day at 5, the month at 8, the
  // year at 12 and the time at 17, 20 and 23. The day name is not checked against the date.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT" ||
      std::find(std::begin(kDays), std::end(kDays), text.substr(0, 3)) == std::end(kDays)) {
    return std::nullopt;
  }
  const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3));
  const auto day = Digits(text.substr(5, 2));
  const auto yearNumber = Digits(text.substr(12, 4));
  const auto hour = Digits(text.substr(17, 2));
  const auto minute = Digits(text.substr(20, 2));
  const auto second = Digits(text.substr(23, 2));
  // Second 60 is allowed for a leap second. Whether the day fits the month is left to date.ok(),
  // which rejects "31 Feb".
  if (month == kMonths.end() || !day || !yearNumber || !hour || !minute || !second || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  const year_month_day date{year(*yearNumber),
                            std::chrono::month(static_cast<unsigned>(month - kMonths.begin() + 1)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  // A second of 60 simply rolls into the next minute.
  const sys_seconds at = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second);
  return at.time_since_epoch().count();
}

}  // namespace

std::optional<std::chrono::seconds> RetryAfter(std::string_view headerBlock, std::int64_t now) {
  const std::optional<std::string_view> value = HeaderLine(headerBlock, "retry-after");
  if (!value || value->empty()) return std::nullopt;
  // A value of all digits is delay-seconds. Each step is capped at 2^40, so a huge value cannot
  // overflow; "120" gives 120 s.
  if (std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int64_t seconds = 0;
    for (const char c : *value) seconds = std::min(seconds * 10 + (c - '0'), kMaxSeconds);
    return std::chrono::seconds(seconds);
  }
  // Anything else must be a date, so "-1" or "1.5" yields nothing.
  const std::optional<std::int64_t> at = ImfFixdate(*value);
  if (!at) return std::nullopt;
  // A past date clamps to 0. With now=1000 and a date of 900, the wait is 0 s.
  return std::chrono::seconds(std::clamp<std::int64_t>(*at - now, 0, kMaxSeconds));
}

std::int64_t SecondsNow(const std::function<std::int64_t()>& clock) {
  // An injected clock wins over the system's, which lets callers fix now.
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace quorvel::cli
