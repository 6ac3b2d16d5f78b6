#include "cli/run_stop.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvel::cli {
namespace {

using namespace std::chrono_literals;

TEST(RunStopTest, ReadsDurations) {
  const struct {
    const char* text;
    std::optional<std::chrono::seconds> value;
  } cases[] = {
      {"90s", 90s},
      {"30m", 30min},
      {"2h", 2h},
      {"1s", 1s},
      {"168h", 168h},
      {"169h", {}},
      {"604800s", 604800s},
      {"604801s", {}},
      {"0s", {}},
      {"-5m", {}},
      {"5", {}},
      {"m", {}},
      {"", {}},
      {"5d", 120h},
      {"8d", {}},
      {"0", {}},
      {"5 m", {}},
      {"+5m", {}},
      {"5M", {}},
      {"99999999999999999999h", {}},
      {"1.5h", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDuration(c.text), c.value) << c.text;
  // --recheck-pages: from nothing to a year.
  const DurationRange year{.least = 0s, .most = 365 * 24h};
  EXPECT_EQ(ParseDuration("0", year), 0s);
  EXPECT_EQ(ParseDuration("0d", year), 0s);
  EXPECT_EQ(ParseDuration("365d", year), 365 * 24h);
  EXPECT_EQ(ParseDuration("366d", year), std::nullopt);
}

TEST(RunStopTest, TheDeadlineAndTheFirstRequestStopTheRun) {
  auto now = std::chrono::steady_clock::time_point{};
  RunStop stop([&] { return now; });
  EXPECT_EQ(stop.Cause(), StopCause::None);
  stop.SetDeadline(30min);
  now += 29min;
  EXPECT_FALSE(stop.Stopped());
  now += 1min;
  EXPECT_EQ(stop.Cause(), StopCause::Deadline);

  RunStop signalled;
  signalled.Request(StopCause::Terminate);
  signalled.Request(StopCause::Interrupt);  // the first cause stays
  EXPECT_EQ(signalled.Cause(), StopCause::Terminate);
}

// A retry's wait ends when the run is told to stop from another thread.
TEST(RunStopTest, AStopEndsAWait) {
  RunStop stop;
  std::jthread other([&] { stop.Request(StopCause::Interrupt); });
  stop.SleepFor(std::chrono::hours(1));
  EXPECT_EQ(stop.Cause(), StopCause::Interrupt);
}

// Waits, up to a generous bound, until `token` is requested.
bool Requested(const std::stop_token& token) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!token.stop_requested() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  return token.stop_requested();
}

// The tokens of what waits inside a call: the stop's at once, whether it is asked for or the
// deadline passes; the abort's once the grace is over, and not before.
TEST(RunStopTest, TheTokensFollowTheStopAndItsGrace) {
  const struct {
    const char* what;
    bool request;
    std::optional<std::chrono::milliseconds> deadline;
    StopCause cause;
  } cases[] = {
      {"a request", true, std::nullopt, StopCause::Terminate},
      {"the deadline", false, 50ms, StopCause::Deadline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunStop stop({}, 100ms);
    const std::stop_token stopped = stop.StopToken();
    const std::stop_token abort = stop.AbortToken();
    if (c.deadline) stop.SetDeadline(*c.deadline);
    if (c.request) stop.Request(StopCause::Terminate);
    EXPECT_TRUE(Requested(stopped));
    EXPECT_EQ(stop.Cause(), c.cause);
    EXPECT_TRUE(Requested(abort));
  }
  // A grace that has not passed holds the abort back.
  RunStop stop({}, std::chrono::hours(1));
  const std::stop_token abort = stop.AbortToken();
  stop.Request(StopCause::Interrupt);
  EXPECT_TRUE(Requested(stop.StopToken()));
  EXPECT_FALSE(abort.stop_requested());
}

// Tokens asked for, nothing stopped: the watch ends with the object.
TEST(RunStopTest, AnUnstoppedRunEndsItsWatch) {
  for (const bool deadline : {false, true}) {
    RunStop stop;
    if (deadline) stop.SetDeadline(std::chrono::hours(1));
    EXPECT_FALSE(stop.AbortToken().stop_requested());
  }
}

}  // namespace
}  // namespace quorvel::cli
