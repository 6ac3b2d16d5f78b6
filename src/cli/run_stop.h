#pragma once
// Why a run stops sending before its links are all sent: a deadline, or a request from outside
// (SIGINT, SIGTERM, a console's Ctrl-C or close). Requests already on their way still finish and
// are recorded; only new ones are held back.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel::cli {

enum class StopCause : std::uint8_t { None, Deadline, Interrupt, Terminate };

struct DurationRange {
  std::chrono::seconds least{1};
  std::chrono::seconds most{std::int64_t{7} * 24 * 3600};
};

// A duration on the command line (--deadline, --recheck-pages): a whole number followed by s, m,
// h or d ("90s", "30m", "2h", "1d"), within `range`; a bare "0" where the range takes 0.
std::optional<std::chrono::seconds> ParseDuration(std::string_view text, DurationRange range = {});

class RunStop {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit RunStop(Clock clock = {});

  // Any thread (never a signal handler: it takes a lock). The first cause stays.
  void Request(StopCause cause);
  // From a signal handler: only the lock-free cause is set, so the next request already sees
  // it; a Request from a thread must follow to end the waits.
  void NoteFromSignalHandler(StopCause cause) noexcept;
  void SetDeadline(std::chrono::steady_clock::duration fromNow);
  // None while the run may go on.
  StopCause Cause() const;
  bool Stopped() const { return Cause() != StopCause::None; }
  // Waits `wait`, or less when the run is stopped meanwhile.
  void SleepFor(std::chrono::milliseconds wait);

 private:
  Clock clock_;
  std::atomic<StopCause> cause_{StopCause::None};
  static_assert(std::atomic<StopCause>::is_always_lock_free, "set from a signal handler");
  std::optional<std::chrono::steady_clock::time_point> deadline_;  // set before any thread starts
  mutable std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace quorvel::cli
