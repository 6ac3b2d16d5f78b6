#pragma once
// The usage-statistics hit: one page view reported to the publisher's web-analytics counter per
// start, fire-and-forget on a thread of its own.
#include <cstddef>
#include <ctime>
#include <stop_token>
#include <string_view>

#include "text/text.h"

namespace quorvel {

// Seconds from 1970-01-01 08:00:00 to `localNow`, both read as local times, followed by "000"
// (the clock has whole seconds only). In a UTC+8 zone this is the Unix time in milliseconds.
Text UnixTimeText(const std::tm& localNow);
// The same for the current local time.
Text UnixTimeText();

struct UsageCounter {
  Text host;         // counter host[:port]
  Text siteId;       // ten digits
  Text pageAddress;  // the publisher's home page: scheme and host, no path
};

// The counter URL, built piece by piece; the page address goes into p unencoded.
Text CounterUrl(const UsageCounter& counter, std::string_view timeStamp);
// "Referer:" directly followed by the page address.
Text UsageHitHeaders(const UsageCounter& counter);

// The reply is not looked at: a few KB of it are read at most, and the whole exchange has a
// deadline, so a counter that answers without end costs neither memory nor a thread for long.
inline constexpr std::size_t kUsageHitReplyLimit = 4096;
inline constexpr long kUsageHitTimeoutMs = 30000;

// Sends the hit and drops whatever comes back. A stop request cancels it.
void SendUsageHit(const UsageCounter& counter, std::string_view timeStamp,
                  std::stop_token stop = {});

}  // namespace quorvel
