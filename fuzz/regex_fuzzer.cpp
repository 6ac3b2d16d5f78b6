// RegexObject over a rule and a page: a rule the dialect accepts gives the same matches whether
// or not it is wrapped in a non-capturing group (the wrapped form hides the literal prefix, so
// every attempt runs in full), every position points at its text, positions never go back, and
// the pattern translation neither crashes nor reads past the rule.
#include <chrono>
#include <string>

#include "fuzz_texts.h"
#include "regex/pattern_translation.h"
#include "regex/regex_object.h"
#include "text/encoding.h"

using namespace quorvel;

namespace {

constexpr int kMaxMatchesChecked = 200;

// Every match as [text] and its groups as (text), or nothing when the run was rejected or
// stopped (a stopped list depends on timing).
std::optional<std::string> Render(const RegexObject& re, bool accepted) {
  if (!accepted || re.Stopped()) return std::nullopt;
  std::string out;
  for (int i = 1; i <= re.MatchCount() && i <= kMaxMatchesChecked; ++i) {
    out += "[" + re.MatchText(i) + "]";
    for (int g = 1; g <= re.SubMatchCount(); ++g) out += "(" + re.SubMatchText(i, g) + ")";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Flags: case, multiline, global; then the rule and the page, cut at a zero byte.
  const fuzz::FuzzTexts in(data, size, 1, 2);
  const RunOptions options{.caseSensitive = (in.Flag(0) & 1) != 0,
                           .multiline = (in.Flag(0) & 2) != 0,
                           .global = (in.Flag(0) & 4) == 0,
                           .timeBudget = std::chrono::milliseconds(200)};
  const std::string_view rule = in.Text(0);
  const std::string_view page = in.Text(1);

  if (const auto translated = TranslateScriptPattern(Cp936ToUtf16(rule), options.multiline)) {
    const auto prefix = LiteralPrefixBeforeDotStar(*translated);
    FUZZ_CHECK(!prefix || *prefix + 2 <= translated->size());
  }

  RegexObject re;
  const bool accepted = re.Run(rule, page, options);
  if (!accepted) FUZZ_CHECK(re.MatchCount() == 0 && !re.Stopped());

  // Positions are byte offsets of the page itself; where the page survives the trip through
  // UTF-16 unchanged, the text is found there.
  const bool clean = Utf16ToCp936(Cp936ToUtf16(page)) == page;
  int previous = 0;
  for (int i = 1; i <= re.MatchCount() && i <= kMaxMatchesChecked; ++i) {
    int position = -1;
    const Text text = re.MatchText(i, &position);
    FUZZ_CHECK(position >= previous && static_cast<std::size_t>(position) <= page.size());
    if (clean) FUZZ_CHECK(page.substr(static_cast<std::size_t>(position), text.size()) == text);
    previous = position;
    for (int g = 1; g <= re.SubMatchCount(); ++g) {
      int groupPosition = -1;
      const Text group = re.SubMatchText(i, g, &groupPosition);
      FUZZ_CHECK(groupPosition >= -2 && groupPosition <= static_cast<int>(page.size()));
      if (clean && groupPosition >= 0) {
        FUZZ_CHECK(page.substr(static_cast<std::size_t>(groupPosition), group.size()) == group);
      }
    }
  }

  const std::optional<std::string> plain = Render(re, accepted);
  if (plain) {
    RegexObject wrapped;
    const bool wrappedAccepted = wrapped.Run("(?:" + std::string(rule) + ")", page, options);
    const std::optional<std::string> inGroup = Render(wrapped, wrappedAccepted);
    if (inGroup) FUZZ_CHECK(*inGroup == *plain);
  }
  return 0;
}
