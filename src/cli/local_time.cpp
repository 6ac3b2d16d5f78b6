/*
 * Turns UTC seconds into local time text for logs, and tells whether TZ names a zone file the
 * machine lacks. SystemZoneAt finds the offset and name at an instant. On POSIX it first runs the
 * MissingZone check once and, if the file is absent, reports UTC by name. LocalTimeText and
 * OffsetTime add the offset to the seconds, split the sum into calendar parts with Split, and
 * append the offset as text. MissingZoneNotice runs the same check through an injected environment
 * lookup to word a warning.
 */
#include "cli/local_time.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "messages/messages.h"
#include "platform/path_text.h"

#ifdef _WIN32
// <windows.h> comes first in every Windows file (platform/win32/windows_api.h).
#include "text/utf8.h"
#endif

namespace quorvel::cli {
namespace {

struct Parts {
  int year;
  unsigned month, day;
  long long hours, minutes, seconds;
};

// Input is clamped to 0..253402300799, so a negative value reads as 1970-01-01 00:00:00. The day
// is floored and hh_mm_ss splits the remainder. For example, 86399 gives 1970-01-01 23:59:59.
Parts Split(std::int64_t seconds) {
  using namespace std::chrono;
  // Years 1970 to 9999: a hand-edited row never leaves the calendar's range.
  const sys_seconds time{std::chrono::seconds(std::clamp<std::int64_t>(seconds, 0, 253402300799))};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  return {int(date.year()),
          unsigned(date.month()),
          unsigned(date.day()),
          static_cast<long long>(clock.hours().count()),
          static_cast<long long>(clock.minutes().count()),
          static_cast<long long>(clock.seconds().count())};
}

// The sign is taken apart and the size is cut to whole minutes, so seconds are dropped. For
// example, -12600 gives 210 minutes, which prints as "-03:30" with ":" between.
std::string Offset(int offsetSeconds, const char* between) {
  const int minutes = std::abs(offsetSeconds) / 60;
  char text[16];
  (void)std::snprintf(text, sizeof text, "%c%02d%s%02d", offsetSeconds < 0 ? '-' : '+',
                      minutes / 60, between, minutes % 60);
  return text;
}

#ifndef _WIN32
// Where the C library looks for a zone file named by TZ.
std::filesystem::path ZoneFolder(const std::optional<std::string>& tzdir) {
  // An empty TZDIR counts as unset.
  return tzdir && !tzdir->empty() ? std::filesystem::path(*tzdir)
                                  : std::filesystem::path("/usr/share/zoneinfo");
}
#endif

// A POSIX rule: a name of letters (or <...>) followed by an offset.
bool IsPosixRule(std::string_view tz) {
  // i ends just past the name. "<+08>-8" sets i to 5, steps over '-', and finds '8': true. "CST-8"
  // does the same after three letters. "Asia/Shanghai" stops at '/', which is neither sign nor
  // digit: false.
  std::size_t i = 0;
  if (!tz.empty() && tz.front() == '<') {
    i = tz.find('>');
    if (i == std::string_view::npos) return false;
    ++i;
  } else {
    while (i < tz.size() && std::isalpha(static_cast<unsigned char>(tz[i])) != 0) ++i;
    // A bare name needs at least three letters.
    if (i < 3) return false;
  }
  if (i < tz.size() && (tz[i] == '+' || tz[i] == '-')) ++i;
  return i < tz.size() && std::isdigit(static_cast<unsigned char>(tz[i])) != 0;
}

}  // namespace

std::filesystem::path MissingZone(const std::optional<std::string>& tz,
                                  const std::filesystem::path& zoneFolder) {
  // Unset or empty TZ needs no file.
  if (!tz || tz->empty()) return {};
  std::string_view name = *tz;
  // A leading ':' always names a file, so the rule test is skipped for it.
  if (name.front() == ':') {
    name.remove_prefix(1);
  } else if (IsPosixRule(name)) {
    return {};
  }
  // Without a file these are still UTC, by their own name.
  for (const std::string_view utc :
       {"UTC", "UCT", "GMT", "Zulu", "Universal", "Etc/UTC", "Etc/GMT", "UTC0", "GMT0", ""}) {
    // The "" entry returns here for a TZ of just ":", before name.front() below reads an empty
    // name.
    if (name == utc) return {};
  }
  // Absolute names are used as they are; others are looked up under zoneFolder.
  const std::filesystem::path file = name.front() == '/'
                                         ? platform::PathFromUtf8(std::string(name))
                                         : zoneFolder / platform::PathFromUtf8(std::string(name));
  std::error_code ec;
  // ec takes any error, so a file that cannot be checked also counts as missing.
  return std::filesystem::is_regular_file(file, ec) ? std::filesystem::path() : file;
}

std::string MissingZoneNotice(
    const std::function<std::optional<std::string>(const char*)>& environment) {
#ifdef _WIN32
  (void)environment;
  return {};
#else
  // With no lookup there is nothing to check, so no notice.
  if (!environment) return {};
  const std::optional<std::string> tz = environment("TZ");
  const std::filesystem::path missing = MissingZone(tz, ZoneFolder(environment("TZDIR")));
  if (missing.empty()) return {};
  // The shown zone drops the leading ':' that TZ may carry.
  return Tr("TZ names the zone {}, which this machine does not have (no {}): times are in UTC",
            tz->front() == ':' ? tz->substr(1) : *tz, platform::Utf8FromPath(missing));
#endif
}

std::string LocalTimeText(std::int64_t utcSeconds, const ZoneAt& zone) {
  // The offset is applied before splitting. For example, 0 with +28800 gives "1970-01-01 08:00:00
  // CST (UTC+08:00)" when the name is "CST".
  const Parts p = Split(utcSeconds + zone.offsetSeconds);
  char text[64];
  (void)std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", p.year, p.month,
                      p.day, p.hours, p.minutes, p.seconds);
  return std::string(text) + (zone.name.empty() ? "" : " " + zone.name) + " (UTC" +
         Offset(zone.offsetSeconds, ":") + ")";
}

std::string OffsetTime(std::int64_t utcSeconds, int offsetSeconds) {
  const Parts p = Split(utcSeconds + offsetSeconds);
  char text[64];
  (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld", p.year, p.month,
                      p.day, p.hours, p.minutes, p.seconds);
  return std::string(text) + Offset(offsetSeconds, ":");
}

ZoneAt SystemZoneAt(std::int64_t utcSeconds) {
  const auto t = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
#ifdef _WIN32
  // If conversion fails, the result is offset 0 with no name.
  if (localtime_s(&local, &t) != 0) return {};
  // _mkgmtime reads the local fields as UTC, so the difference is the offset. Local fields 8 hours
  // ahead give +28800.
  ZoneAt zone{.offsetSeconds = static_cast<int>(_mkgmtime(&local) - t)};
  TIME_ZONE_INFORMATION info{};
  if (GetTimeZoneInformation(&info) != TIME_ZONE_ID_INVALID) {
    // tm_isdst picks the daylight or the standard name.
    const wchar_t* name = local.tm_isdst > 0 ? info.DaylightName : info.StandardName;
    zone.name = Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(name), std::wcslen(name)));
  }
  return zone;
#else
  // NOLINTBEGIN(concurrency-mt-unsafe): the environment is read, never changed, after start-up
  static const bool missing =
      !MissingZone(std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ"))
                                                : std::nullopt,
                   ZoneFolder(std::getenv("TZDIR") != nullptr
                                  ? std::optional<std::string>(std::getenv("TZDIR"))
                                  : std::nullopt))
           .empty();
  // NOLINTEND(concurrency-mt-unsafe)
  if (missing) return {.offsetSeconds = 0, .name = "UTC"};
  // tm_gmtoff is already seconds east of UTC, the same sign as offsetSeconds.
  if (localtime_r(&t, &local) == nullptr) return {};
  return {.offsetSeconds = static_cast<int>(local.tm_gmtoff),
          .name = local.tm_zone != nullptr ? local.tm_zone : ""};
#endif
}

}  // namespace quorvel::cli
