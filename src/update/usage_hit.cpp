/*
 * Reports one start to a web counter. CounterUrl puts the site id and page address into a fixed
 * query string, with the time stamp as rnd. The same page address is sent as the Referer header.
 * UnixTimeText makes that stamp from a local broken-down time.
 */
#include "update/usage_hit.h"

#include <chrono>
#include <utility>

#include "net/inet_request.h"
#include "text/numbers.h"

namespace quorvel {

Text UnixTimeText(const std::tm& localNow) {
  using namespace std::chrono;
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets. The chrono date then gives
  // whole days since 1970-01-01.
  const sys_days date = year{localNow.tm_year + 1900} /
                        month{static_cast<unsigned>(localNow.tm_mon + 1)} /
                        day{static_cast<unsigned>(localNow.tm_mday)};
  // Example: 1970-01-02 08:00:00 local is 1 × 86400 + 8 × 3600 − 8 × 3600 = 86400 seconds, and
  // "000" is then appended.
  const long long seconds = static_cast<long long>(date.time_since_epoch().count()) * 86400 +
                            localNow.tm_hour * 3600LL + localNow.tm_min * 60LL + localNow.tm_sec -
                            8 * 3600LL;
  return FormatNumber(static_cast<double>(seconds)) + "000";
}

Text UnixTimeText() {
  // The local time comes from the reentrant variant on each platform, so concurrent calls do not
  // share a static buffer.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return UnixTimeText(local);
}

Text CounterUrl(const UsageCounter& counter, std::string_view timeStamp) {
  Text url = "http://" + counter.host;
  url += "/stat.htm?id=" + counter.siteId;
  url += "&r=&iw=1&showp=0x0&lg=undefined&cnzz_eid=none&p=" + counter.pageAddress;
  url += "&rnd=";
  url += timeStamp;
  return url;
}

Text UsageHitHeaders(const UsageCounter& counter) { return "Referer:" + counter.pageAddress; }

// The reply limit and timeout from the header bound the request; the stop token lets the caller
// cancel it early.
void SendUsageHit(const UsageCounter& counter, std::string_view timeStamp, std::stop_token stop) {
  Text headers = UsageHitHeaders(counter);
  InetRequest({.url = CounterUrl(counter, timeStamp),
               .headers = &headers,
               .stop = std::move(stop),
               .maxBodyBytes = kUsageHitReplyLimit,
               .timeoutMs = kUsageHitTimeoutMs});
}

}  // namespace quorvel
