#include "cli/local_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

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

std::string Offset(int offsetSeconds, const char* between) {
  const int minutes = std::abs(offsetSeconds) / 60;
  char text[16];
  (void)std::snprintf(text, sizeof text, "%c%02d%s%02d", offsetSeconds < 0 ? '-' : '+',
                      minutes / 60, between, minutes % 60);
  return text;
}

}  // namespace

std::string LocalTimeText(std::int64_t utcSeconds, const ZoneAt& zone) {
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
  if (localtime_s(&local, &t) != 0) return {};
  ZoneAt zone{.offsetSeconds = static_cast<int>(_mkgmtime(&local) - t)};
  TIME_ZONE_INFORMATION info{};
  if (GetTimeZoneInformation(&info) != TIME_ZONE_ID_INVALID) {
    const wchar_t* name = local.tm_isdst > 0 ? info.DaylightName : info.StandardName;
    zone.name = Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(name), std::wcslen(name)));
  }
  return zone;
#else
  if (localtime_r(&t, &local) == nullptr) return {};
  return {.offsetSeconds = static_cast<int>(local.tm_gmtoff),
          .name = local.tm_zone != nullptr ? local.tm_zone : ""};
#endif
}

}  // namespace quorvel::cli
