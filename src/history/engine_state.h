#pragma once
// What the history remembers of an engine between runs, per site: a daily quota that is spent,
// and a pause after runs that met only "too many requests" or server errors. Later runs leave the
// engine alone until then (unless --force), instead of spending requests on refusals.
#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvel::cli {

struct EngineState {
  std::int64_t quotaUntil = 0;      // seconds since 1970 UTC; 0: no spent quota known
  std::int64_t retryAt = 0;         // no attempt before this; 0: none
  std::int64_t backoffSeconds = 0;  // the pause the last failing run set; 0: none
  std::int64_t inspectUntil = 0;    // the day's inspections are spent until then; 0: they are not
  bool operator==(const EngineState&) const = default;
};

inline constexpr std::int64_t kFirstBackoffSeconds = std::int64_t{15} * 60;
inline constexpr std::int64_t kMaxBackoffSeconds = std::int64_t{24} * 60 * 60;

// How one engine's run ended, as far as later runs care.
struct RunEnding {
  bool quotaExhausted = false;
  // When the engine said when its quota comes back (Retry-After on the reply that spent it).
  std::optional<std::chrono::seconds> quotaRetryAfter;
  bool anyAccepted = false;
  // Requests ended in 429 or 5xx after their retries and none was answered otherwise.
  bool failing = false;
  std::optional<std::chrono::seconds> retryAfter;  // the longest a failing reply asked for
};

// The state to remember after a run at `now` of an engine whose quota's day ends at `dayEnd`.
EngineState StateAfterRun(const EngineState& before, const RunEnding& ending, std::int64_t now,
                          std::int64_t dayEnd);

}  // namespace quorvel::cli
