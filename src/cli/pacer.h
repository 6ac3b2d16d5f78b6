#pragma once
// Keeps calls to an API under its per-minute limit: at most `perMinute` starts in any 60 seconds.
// Each caller reserves the first free slot under the lock, then waits outside it, so several
// sending threads share one pace and none starves.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "cli/run_stop.h"

namespace quorvel::cli {

class Pacer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  // perMinute < 1: no pace. `sleep` may end early (a stop); the wait is then cut short.
  Pacer(int perMinute, Clock clock, Sleep sleep);

  // Waits for this call's slot and returns it (the clock's time when there is no pace); nothing
  // when `stop` said stop before it came.
  std::optional<std::chrono::steady_clock::time_point> Acquire(const RunStop* stop) const;

 private:
  int perMinute_;
  Clock clock_;
  Sleep sleep_;
  mutable std::mutex mutex_;
  mutable std::deque<std::chrono::steady_clock::time_point> starts_;  // the last perMinute slots
};

}  // namespace quorvel::cli
