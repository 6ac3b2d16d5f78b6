#include "history/engine_state.h"

#include <algorithm>

namespace quorvel::cli {

EngineState StateAfterRun(const EngineState& before, const RunEnding& ending, std::int64_t now,
                          std::int64_t dayEnd) {
  EngineState after = before;
  if (ending.quotaExhausted) {
    // An engine's own word on when the quota comes back counts, within a day.
    after.quotaUntil =
        ending.quotaRetryAfter
            ? now + std::clamp<std::int64_t>(ending.quotaRetryAfter->count(), 0, kMaxBackoffSeconds)
            : dayEnd;
  } else if (ending.anyAccepted) {
    after.quotaUntil = 0;
  }
  if (ending.failing) {
    after.backoffSeconds = before.backoffSeconds <= 0
                               ? kFirstBackoffSeconds
                               : std::min(before.backoffSeconds * 2, kMaxBackoffSeconds);
    const std::int64_t asked = std::min<std::int64_t>(
        ending.retryAfter.value_or(std::chrono::seconds(0)).count(), kMaxBackoffSeconds);
    after.retryAt = now + std::max(after.backoffSeconds, asked);
  } else {
    // Any other answer: the engine is reachable again.
    after.backoffSeconds = 0;
    after.retryAt = 0;
  }
  return after;
}

}  // namespace quorvel::cli
