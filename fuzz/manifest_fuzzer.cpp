// ParseManifest: every field is the text after the first whole-character occurrence of its marker
// up to the next ";", never holds a ";", and is empty when its marker is missing.
#include <cstdint>

#include "fuzz_texts.h"
#include "text/text.h"
#include "text/text_search.h"
#include "update/manifest.h"

using namespace quorvel;

namespace {

void CheckField(std::string_view text, std::string_view marker, const Text& field) {
  FUZZ_CHECK(field.find(';') == Text::npos);
  const std::size_t at = FindText(text, marker);
  if (at == kNotFound) {
    FUZZ_CHECK(field.empty());
    return;
  }
  const std::string_view after = text.substr(at + marker.size());
  if (after.find(';') == std::string_view::npos) {
    FUZZ_CHECK(field.empty());  // a marker without its ";" gives nothing
  } else {
    FUZZ_CHECK(after.starts_with(field + ";"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzTexts in(data, size, 0, 1);
  // The check reads the manifest as text: it ends at its first zero byte.
  const Text text = TextFromBytes(in.Text(0));
  const Manifest m = ParseManifest(text);
  CheckField(text, "bb:", m.version);
  CheckField(text, "dz:", m.address);
  CheckField(text, "sha256:", m.sha256);
  CheckField(text, "sig:", m.signature);
  return 0;
}
