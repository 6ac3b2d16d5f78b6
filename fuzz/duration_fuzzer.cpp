// ParseDuration (--deadline) over any text: a duration is read only from digits and one unit
// letter, lies between one second and seven days, and is the number times its unit.
#include <cstdint>
#include <string>

#include "cli/run_stop.h"
#include "fuzz_texts.h"

using namespace quorvel::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::chrono::seconds> duration = ParseDuration(text);
  if (!duration) return 0;
  FUZZ_CHECK(duration->count() >= 1 && duration->count() <= 7 * 24 * 3600);
  const char unit = text.back();
  FUZZ_CHECK(unit == 's' || unit == 'm' || unit == 'h');
  std::int64_t number = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    FUZZ_CHECK(text[i] >= '0' && text[i] <= '9');
    number = std::min<std::int64_t>(number * 10 + (text[i] - '0'), 1'000'000'000);
  }
  FUZZ_CHECK(number * (unit == 's' ? 1 : unit == 'm' ? 60 : 3600) == duration->count());
  return 0;
}
