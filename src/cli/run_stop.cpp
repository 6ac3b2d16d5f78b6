/*
 * Parses command-line durations and keeps one run's stop state: a first-wins cause, an optional
 * deadline read on an injectable clock, and two stop sources that a lazily started watch thread
 * requests in turn. Request and SetDeadline change state under mutex_ and notify changed_, which
 * wakes SleepFor and the watch, while the signal path only sets the atomic cause. The watch
 * requests StopToken's source when the run stops, waits the grace, then requests AbortToken's; the
 * destructor sets quitting_ to end it.
 */
#include "cli/run_stop.h"

#include <charconv>

namespace quorvel::cli {

std::optional<std::chrono::seconds> ParseDuration(std::string_view text, DurationRange range) {
  if (text == "0") {
    // A bare 0 is taken only where the range's least is zero; any other text without a unit is
    // refused below.
    return range.least.count() == 0 ? std::optional(std::chrono::seconds(0)) : std::nullopt;
  }
  if (text.size() < 2) return std::nullopt;
  std::int64_t unit = 0;
  switch (text.back()) {
    case 's':
      unit = 1;
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    case 'd':
      unit = 86400;
      break;
    default:
      return std::nullopt;
  }
  const std::string_view digits = text.substr(0, text.size() - 1);
  std::int64_t count = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // Checking count against most / unit before multiplying keeps count * unit from overflowing:
  // with the default range "8d" gives 8 > 604800 / 86400 = 7 and is refused, while "90s" gives 90
  // seconds.
  if (ec != std::errc() || end != digits.data() + digits.size() || count < 0 ||
      count > range.most.count() / unit || count * unit < range.least.count()) {
    return std::nullopt;
  }
  return std::chrono::seconds(count * unit);
}

RunStop::RunStop(Clock clock, std::chrono::milliseconds grace)
    : clock_(std::move(clock)), grace_(grace) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

RunStop::~RunStop() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  changed_.notify_all();
  if (watch_.joinable()) watch_.join();
}

void RunStop::Request(StopCause cause) {
  {
    std::lock_guard lock(mutex_);
    StopCause none = StopCause::None;
    // Holding the lock while the cause changes keeps a waiter that has just checked its predicate
    // from missing the wake; compare_exchange leaves an earlier cause in place.
    cause_.compare_exchange_strong(none, cause);
  }
  changed_.notify_all();
}

void RunStop::NoteFromSignalHandler(StopCause cause) noexcept {
  StopCause none = StopCause::None;
  cause_.compare_exchange_strong(none, cause);
}

void RunStop::SetDeadline(std::chrono::steady_clock::duration fromNow) {
  {
    std::lock_guard lock(mutex_);
    // Kept as raw ticks so Deadline() reads it without the lock; the notify makes the watch wait
    // again on the new deadline.
    deadline_ = (clock_() + fromNow).time_since_epoch().count();
  }
  changed_.notify_all();
}

std::optional<std::chrono::steady_clock::time_point> RunStop::Deadline() const {
  const Ticks ticks = deadline_.load();
  if (ticks == kNoDeadline) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

StopCause RunStop::Cause() const {
  const StopCause cause = cause_.load();
  if (cause != StopCause::None) return cause;
  const auto deadline = Deadline();
  // The deadline is never stored as a cause: it counts once the clock reaches it, so a later
  // Request can still set its own cause.
  return deadline && clock_() >= *deadline ? StopCause::Deadline : StopCause::None;
}

void RunStop::SleepFor(std::chrono::milliseconds wait) {
  auto until = clock_() + wait;
  if (const auto deadline = Deadline(); deadline && *deadline < until) until = *deadline;
  std::unique_lock lock(mutex_);
  // The clock may be a test's: wait on the real one for the same span.
  changed_.wait_for(lock, until - clock_(), [this] { return cause_.load() != StopCause::None; });
}

std::stop_token RunStop::StopToken() const {
  std::lock_guard lock(mutex_);
  StartWatch();
  return stopped_.get_token();
}

std::stop_token RunStop::AbortToken() const {
  std::lock_guard lock(mutex_);
  StartWatch();
  return abort_.get_token();
}

void RunStop::StartWatch() const {
  if (!watch_.joinable()) watch_ = std::thread([this] { Watch(); });
}

// The watch's thread: the stop (a request, or the deadline passing), then the grace.
void RunStop::Watch() const {
  std::unique_lock lock(mutex_);
  const auto woken = [this] { return quitting_ || cause_.load() != StopCause::None; };
  while (!quitting_ && Cause() == StopCause::None) {
    if (const auto deadline = Deadline()) {
      // A deadline set meanwhile wakes the wait, which then looks again.
      changed_.wait_for(lock, *deadline - clock_(),
                        [&] { return woken() || Deadline() != deadline; });
    } else {
      changed_.wait(lock, [&] { return woken() || Deadline().has_value(); });
    }
  }
  // On quitting before the stop, neither token is requested; a quit during the grace below ends
  // that wait early, and the abort is then requested.
  if (quitting_) return;
  stopped_.request_stop();
  changed_.wait_for(lock, grace_, [this] { return quitting_; });
  abort_.request_stop();
}

}  // namespace quorvel::cli
