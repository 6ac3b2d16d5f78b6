/*
 * Pacer keeps a sliding window of the last perMinute reserved slots. A slot is reserved under the
 * mutex, then the wait happens outside it, checking the stop before each sleep.
 */
#include "cli/pacer.h"

#include <algorithm>
#include <utility>

namespace quorvel::cli {

Pacer::Pacer(int perMinute, Clock clock, Sleep sleep)
    : perMinute_(perMinute), clock_(std::move(clock)), sleep_(std::move(sleep)) {}

std::optional<std::chrono::steady_clock::time_point> Pacer::Acquire(const RunStop* stop) const {
  if (perMinute_ < 1) return clock_();
  std::chrono::steady_clock::time_point slot;
  {
    std::lock_guard lock(mutex_);
    slot = clock_();
    // With perMinute 2 and slots at 0s and 10s, a call at 20s gets the slot at 60s.
    if (starts_.size() >= static_cast<std::size_t>(perMinute_)) {
      // The slot a minute after the perMinute-th start before it.
      slot = std::max(slot, starts_.front() + std::chrono::minutes(1));
      starts_.pop_front();
    }
    starts_.push_back(slot);
  }
  for (;;) {
    if (stop != nullptr && stop->Stopped()) return std::nullopt;
    const auto now = clock_();
    if (now >= slot) return slot;
    sleep_(std::chrono::ceil<std::chrono::milliseconds>(slot - now));
  }
}

}  // namespace quorvel::cli
