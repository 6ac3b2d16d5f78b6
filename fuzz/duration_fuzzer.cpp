// ParseDuration (--deadline, --recheck-pages) over any text: a duration is read only from digits
// and one unit letter, lies between one second and seven days, and is the number times its unit.
#include <cstdint>
#include <string>

#include "cli/run_stop.h"
#include "fuzz_texts.h"

using namespace quorvel::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::chrono::seconds> duration = ParseDuration(text);
  // A wider range takes everything the narrow one does, with the same value, and "0" alone only
  // where it takes nothing.
  const std::optional<std::chrono::seconds> wide =
      ParseDuration(text, {.least = std::chrono::seconds(0), .most = std::chrono::hours(24 * 365)});
  if (duration) FUZZ_CHECK(wide == duration);
  if (wide && !duration) FUZZ_CHECK(wide->count() == 0 || wide->count() > 7 * 24 * 3600);
  if (!duration) return 0;
  FUZZ_CHECK(duration->count() >= 1 && duration->count() <= 7 * 24 * 3600);
  const char unit = text.back();
  FUZZ_CHECK(unit == 's' || unit == 'm' || unit == 'h' || unit == 'd');
  std::int64_t number = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    FUZZ_CHECK(text[i] >= '0' && text[i] <= '9');
    number = std::min<std::int64_t>(number * 10 + (text[i] - '0'), 1'000'000'000);
  }
  FUZZ_CHECK(number * (unit == 's'   ? 1
                       : unit == 'm' ? 60
                       : unit == 'h' ? 3600
                                     : 86400) ==
             duration->count());
  return 0;
}
