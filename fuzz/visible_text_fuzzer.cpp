// Visible over any bytes: what it gives is UTF-8 with no control character (C0, DEL, C1) left,
// it changes nothing that had none and no bad byte, and showing it again changes nothing.
#include <cstdint>
#include <string>

#include "cli/visible_text.h"
#include "fuzz_texts.h"
#include "text/utf8.h"

using namespace quorvel::cli;

namespace {

bool HasControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shown = Visible(text);
  FUZZ_CHECK(quorvel::IsUtf8(shown));
  FUZZ_CHECK(!HasControl(shown));
  if (quorvel::IsUtf8(text) && !HasControl(text)) FUZZ_CHECK(shown == text);
  FUZZ_CHECK(Visible(shown) == shown);
  FUZZ_CHECK(shown.size() >= text.size());
  return 0;
}
