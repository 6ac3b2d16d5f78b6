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

}  // namespace
}  // namespace quorvel::cli
