/*
 * Tests of the usage counter hit: the time text sent as its `rnd` value, the counter URL and
 * Referer header, the exact request a loopback counter receives, and two ways a hit that the
 * counter draws out is ended. The expected times read as the `tm` fields taken as UTC+8 wall time,
 * counted in seconds since the epoch, with "000" appended. So midnight there gives "0000", not
 * "0". The last two tests run the hit on a `std::jthread` so its stop token can end it.
 */
#include "update/usage_hit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "support/loopback_server.h"
#include "support/scoped_environment.h"
#include "text/numbers.h"

namespace quorvel {
namespace {

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

// Builds a `std::tm` from calendar values: the year is counted from 1900 and the month from zero,
// and every other field stays zero.
std::tm Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(UsageHitTest, UnixTimeText) {
  EXPECT_EQ(UnixTimeText(Local(2020, 2, 2, 12, 0, 0)), "1580616000000");
  // 08:00 in UTC+8 is the epoch, so the seconds are 0 and the text is "0" plus "000".
  EXPECT_EQ(UnixTimeText(Local(1970, 1, 1, 8, 0, 0)), "0000");
  EXPECT_EQ(UnixTimeText(Local(1970, 1, 1, 8, 0, 1)), "1000");
  // One hour before the epoch: -3600 seconds gives "-3600000", and the sign is kept.
  EXPECT_EQ(UnixTimeText(Local(1970, 1, 1, 7, 0, 0)), "-3600000");
  EXPECT_EQ(UnixTimeText(Local(2000, 3, 1, 0, 0, 0)), "951840000000");  // after a leap day
}

TEST(UsageHitTest, UnixTimeTextOfNowInAUtcPlus8Zone) {
  // `before` and `after` bracket the call, so a second that ticks over during it still matches one
  // of them.
  std::time_t before = 0;
  std::time_t after = 0;
  Text now;
  {
    // POSIX TZ "CST-8" is eight hours east of UTC, and `tzset` makes the C library pick it up
    // before the time is read.
    const test::ScopedEnvironment zone{{"TZ", "CST-8"}};
    tzset();
    before = std::time(nullptr);
    now = UnixTimeText();
    after = std::time(nullptr);
  }
  // Runs after the scope has restored the environment, so later tests see the original zone again.
  tzset();
  // In this zone the text is the Unix time in milliseconds.
  EXPECT_TRUE(now == FormatNumber(static_cast<double>(before)) + "000" ||
              now == FormatNumber(static_cast<double>(after)) + "000")
      << now;
  // Current times in milliseconds have 13 digits.
  EXPECT_EQ(now.size(), 13u);
}

TEST(UsageHitTest, CounterUrlAndHeader) {
  const UsageCounter counter{
      .host = "counter.test:81", .siteId = "1234567890", .pageAddress = "http://site.test"};
  // `rnd` is the only value the caller supplies per hit; the other query values are fixed, apart
  // from id and p.
  EXPECT_EQ(CounterUrl(counter, "1580616000000"),
            "http://counter.test:81/stat.htm?id=1234567890&r=&iw=1&showp=0x0&lg=undefined"
            "&cnzz_eid=none&p=http://site.test&rnd=1580616000000");
  EXPECT_EQ(UsageHitHeaders(counter), "Referer:http://site.test");
}

TEST(UsageHitTest, WhatTheCounterReceives) {
  LoopbackServer counter([](const RecordedRequest&) { return Reply::Ok("ignored"); });
  // The server listens on a chosen port, so the host text, and with it the Host header, carries
  // that port.
  const std::string host = "127.0.0.1:" + std::to_string(counter.Port());
  SendUsageHit({.host = host, .siteId = "1234567890", .pageAddress = "http://site.test:8080"},
               "1580616000000");
  ASSERT_EQ(counter.RequestCount(), 1u);
  const RecordedRequest r = counter.Requests()[0];
  EXPECT_EQ(r.requestLine,
            "GET /stat.htm?id=1234567890&r=&iw=1&showp=0x0&lg=undefined&cnzz_eid=none"
            "&p=http://site.test:8080&rnd=1580616000000 HTTP/1.1");
  EXPECT_EQ(r.Header("Host"), host);
  EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  // The header lines as given: no space after "Referer:".
  EXPECT_NE(r.headerBlock.find("\r\nReferer:http://site.test:8080\r\n"), std::string::npos)
      << r.headerBlock;
  EXPECT_EQ(r.Header("Accept"), "*/*");
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
  // Also checks that no body is sent, since the request is a bare GET.
  EXPECT_FALSE(r.HasHeader("Cookie"));
  EXPECT_EQ(r.body, "");
}

TEST(UsageHitTest, AStopRequestEndsAHitTheCounterDrawsOut) {
  // One byte every half second: never slow enough for the idle limit, so without the stop the
  // hit would take days.
  LoopbackServer counter([](const RecordedRequest&) {
    // 200000 bytes, one every 500 ms, take about 100000 seconds to arrive.
    Reply slow = Reply::Ok(std::string(200000, 'x'));
    slow.chunkSize = 1;
    slow.chunkDelayMs = 500;
    return slow;
  });
  std::jthread hit([&](std::stop_token stop) {
    SendUsageHit(
        {.host = "127.0.0.1:" + std::to_string(counter.Port()), .siteId = "1", .pageAddress = "p"},
        "0000", stop);
  });
  // The stop is requested only after the request has reached the server, so it cuts the transfer
  // and not the connect.
  ASSERT_TRUE(counter.WaitForRequests(1));
  hit.request_stop();
  hit.join();
  // Exactly one request, so no retry follows the stop.
  EXPECT_EQ(counter.RequestCount(), 1u);
}

TEST(UsageHitTest, ACounterReplyThatNeverEndsIsCutShort) {
  LoopbackServer counter([](const RecordedRequest&) {
    // The headers end with no length, and `kEndless` keeps sending fill after them.
    return Reply{.bytes = "HTTP/1.1 200 OK\r\n\r\n", .fill = Reply::kEndless};
  });
  // On a thread of its own, as in the program: the test only waits for it to end.
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::jthread hit([&](std::stop_token stop) {
    SendUsageHit(
        {.host = "127.0.0.1:" + std::to_string(counter.Port()), .siteId = "1", .pageAddress = "p"},
        "0000", stop);
    std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  // Up to two minutes for the hit to end on its own, with no stop requested.
  EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(120), [&] { return done; }));
  // The hit thread takes this mutex to set `done`; if the wait timed out while the lock was still
  // held, `join` would wait on a thread blocked on the lock.
  lock.unlock();
  hit.request_stop();
  hit.join();
  // What the server managed to send before the client left: far less than without the limit.
  EXPECT_LT(counter.FillBytesSent(), 64u << 20);
}

}  // namespace
}  // namespace quorvel
