#pragma once
// Why a run stops sending before its links are all sent: a deadline, or a request from outside
// (SIGINT, SIGTERM, a console's Ctrl-C or close). New requests are held back at once; those
// already on their way get a short grace to finish and be recorded, then are cut off.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace quorvel::cli {

enum class StopCause : std::uint8_t { None, Deadline, Interrupt, Terminate };

struct DurationRange {
  std::chrono::seconds least{1};
  std::chrono::seconds most{std::int64_t{7} * 24 * 3600};
};

// A duration on the command line (--deadline, --recheck-pages): a whole number followed by s, m,
// h or d ("90s", "30m", "2h", "1d"), within `range`; a bare "0" where the range takes 0.
std::optional<std::chrono::seconds> ParseDuration(std::string_view text, DurationRange range = {});

// What the requests on their way get, once a run is stopped, to finish before they are cut off.
inline constexpr std::chrono::seconds kStopGrace{3};

class RunStop {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit RunStop(Clock clock = {}, std::chrono::milliseconds grace = kStopGrace);
  ~RunStop();  // ends the watch (below) and joins it
  RunStop(const RunStop&) = delete;
  RunStop& operator=(const RunStop&) = delete;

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

  // For what waits inside a call that cannot look at Stopped() (a transfer, a read from a pipe):
  // StopToken is requested as soon as the run stops, the deadline's passing included;
  // AbortToken the grace later. The first call starts a thread that watches for both moments
  // (on the real clock: a test's clock is read for the deadline only).
  std::stop_token StopToken() const;
  std::stop_token AbortToken() const;

 private:
  using Ticks = std::chrono::steady_clock::rep;
  static constexpr Ticks kNoDeadline = std::numeric_limits<Ticks>::max();
  std::optional<std::chrono::steady_clock::time_point> Deadline() const;
  void Watch() const;
  void StartWatch() const;  // mutex held

  Clock clock_;
  std::chrono::milliseconds grace_;
  std::atomic<StopCause> cause_{StopCause::None};
  static_assert(std::atomic<StopCause>::is_always_lock_free, "set from a signal handler");
  std::atomic<Ticks> deadline_{kNoDeadline};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable std::stop_source stopped_;
  mutable std::stop_source abort_;
  mutable bool quitting_ = false;  // guarded by mutex_
  mutable std::thread watch_;      // started under mutex_
};

}  // namespace quorvel::cli
