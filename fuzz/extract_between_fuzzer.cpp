// ExtractBetween, TextBefore and TextAfterLast: results are parts of the text in the right
// place, and nothing is read past the end of any text.
#include "fuzz_texts.h"
#include "text/encoding.h"
#include "text/extract.h"
#include "text/text_search.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Flags: start position (-128..127, so values below 1 and beyond the end are common) and
  // letter case; then text, start marker and end marker, cut at zero bytes.
  const fuzz::FuzzTexts in(data, size, 2, 3);
  const int start = static_cast<std::int8_t>(in.Flag(0));
  const bool ignoreCase = (in.Flag(1) & 1) != 0;
  const std::string_view text = in.Text(0);
  const std::string_view startMarker = in.Text(1);
  const std::string_view endMarker = in.Text(2);

  static const Text kQuote = Gbk("#引号");
  const Text startText = ReplaceAll(startMarker, kQuote, "\"");
  const Text endText = ReplaceAll(endMarker, kQuote, "\"");

  const Text between = ExtractBetween(text, startMarker, endMarker, start, ignoreCase);
  // Characters are counted from the start position on, as every search does.
  const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
  if (FindText(text, startText, from, ignoreCase) == kNotFound || endText.empty()) {
    FUZZ_CHECK(between.empty());
  }
  if (!between.empty()) {
    FUZZ_CHECK(!ContainsText(between, endText, ignoreCase));  // it ends at the first end marker
    if (!ignoreCase) FUZZ_CHECK(text.find(startText + between + endText) != text.npos);
    FUZZ_CHECK(text.find(between) != text.npos);
  }

  const Text before = TextBefore(text, startMarker, start, ignoreCase);
  FUZZ_CHECK(text.starts_with(before));
  if (!before.empty() && !ignoreCase) {
    FUZZ_CHECK(text.substr(before.size()).starts_with(startMarker));
  }

  const Text after = TextAfterLast(text, endMarker, start, ignoreCase);
  FUZZ_CHECK(text.ends_with(after));
  if (!after.empty() && !ignoreCase) {
    FUZZ_CHECK(text.substr(0, text.size() - after.size()).ends_with(endMarker));
  }
  return 0;
}
