#include "cli/run_stop.h"

#include <charconv>

namespace quorvel::cli {

std::optional<std::chrono::seconds> ParseDuration(std::string_view text, DurationRange range) {
  if (text == "0") {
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
  if (ec != std::errc() || end != digits.data() + digits.size() || count < 0 ||
      count > range.most.count() / unit || count * unit < range.least.count()) {
    return std::nullopt;
  }
  return std::chrono::seconds(count * unit);
}

RunStop::RunStop(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

void RunStop::Request(StopCause cause) {
  {
    std::lock_guard lock(mutex_);
    StopCause none = StopCause::None;
    cause_.compare_exchange_strong(none, cause);
  }
  changed_.notify_all();
}

void RunStop::NoteFromSignalHandler(StopCause cause) noexcept {
  StopCause none = StopCause::None;
  cause_.compare_exchange_strong(none, cause);
}

void RunStop::SetDeadline(std::chrono::steady_clock::duration fromNow) {
  deadline_ = clock_() + fromNow;
}

StopCause RunStop::Cause() const {
  const StopCause cause = cause_.load();
  if (cause != StopCause::None) return cause;
  return deadline_ && clock_() >= *deadline_ ? StopCause::Deadline : StopCause::None;
}

void RunStop::SleepFor(std::chrono::milliseconds wait) {
  auto until = clock_() + wait;
  if (deadline_ && *deadline_ < until) until = *deadline_;
  std::unique_lock lock(mutex_);
  // The clock may be a test's: wait on the real one for the same span.
  changed_.wait_for(lock, until - clock_(), [this] { return cause_.load() != StopCause::None; });
}

}  // namespace quorvel::cli
