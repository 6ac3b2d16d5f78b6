#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process.h"

namespace quorvel::platform {
namespace {

// The program never changes its environment, so reading it races with nothing.
const char* ReadyPipeValue() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe)
  return std::getenv(std::string(kReadyPipeVariable).c_str());
}

}  // namespace

bool WatchedByItsStarter() { return ReadyPipeValue() != nullptr; }

void ReportRunning() {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  const char* value = ReadyPipeValue();
  if (value == nullptr) return;
  std::uint64_t number = 0;
  const char* end = value + std::strlen(value);
  const auto [rest, error] = std::from_chars(value, end, number);
  if (error != std::errc() || rest != end) return;
  SayItRuns(number);
}

}  // namespace quorvel::platform
