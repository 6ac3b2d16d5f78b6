// CollectSetCookies and MergeCookies: the fixed output layout, the written-back arguments, and
// agreement with a literal, list-based reading of the merge rules.
#include <cstdint>
#include <set>
#include <vector>

#include "fuzz_texts.h"
#include "net/cookies.h"
#include "text/text_search.h"

using namespace quorvel;

namespace {

// Valid CP936 throughout: every lead byte has its trail byte. Only for such texts does removing
// spaces never join two stray bytes into a new full-width space.
bool IsCp936(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c != 0xFF && CharLength(text, i) == 1) return false;
  }
  return true;
}

// The merge rules as written, one list look-up at a time.
Text ReferenceMerge(std::string_view cookies, std::string_view newCookies) {
  std::vector<Text> result = SplitText(RemoveSpaces(newCookies), ";");
  for (const Text& piece : SplitText(RemoveSpaces(cookies), ";")) {
    if (!HasCookieName(result, CookieName(piece))) result.push_back(piece);
  }
  Text text;
  for (const Text& piece : result) {
    if (piece.size() >= 8 && piece.compare(piece.size() - 8, 8, "=deleted") == 0) continue;
    text += piece + "; ";
  }
  if (!text.empty()) text.resize(text.size() - 2);
  std::vector<Text> seen;
  Text out;
  for (const Text& piece : SplitText(text, "; ")) {
    if (IndexOfText(seen, piece) != -1) continue;
    seen.push_back(piece);
    out += piece + "; ";
  }
  if (!out.empty()) out.resize(out.size() - 2);
  return out;
}

void CheckMerge(std::string_view cookiesIn, std::string_view newCookiesIn) {
  Text cookies(cookiesIn);
  Text newCookies(newCookiesIn);
  const Text merged = MergeCookies(cookies, newCookies);
  FUZZ_CHECK(cookies == merged);
  FUZZ_CHECK(newCookies == RemoveSpaces(newCookiesIn));

  std::set<Text> pieces;
  for (const Text& piece : SplitText(merged, "; ")) {
    FUZZ_CHECK(pieces.insert(piece).second);  // no piece twice
    FUZZ_CHECK(!piece.ends_with("=deleted"));
    FUZZ_CHECK(piece.find(';') == Text::npos);
  }
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (merged[i] == ' ') FUZZ_CHECK(i > 0 && merged[i - 1] == ';');  // only in "; "
  }
  if (IsCp936(cookiesIn) && IsCp936(newCookiesIn)) {
    const Text joined = ReplaceAll(merged, "; ", ";");
    FUZZ_CHECK(RemoveSpaces(joined) == joined);
  }
  // The literal reading is quadratic; short texts are enough to compare the two.
  if (cookiesIn.size() + newCookiesIn.size() <= 512) {
    FUZZ_CHECK(merged == ReferenceMerge(cookiesIn, newCookiesIn));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The caller's cookies, received cookies, then a raw response header block.
  const fuzz::FuzzTexts in(data, size, 0, 3);
  const std::string_view cookies = in.Text(0);
  const std::string_view newCookies = in.Text(1);
  const std::string_view rawHeaders = in.Text(2);

  const Text collected = CollectSetCookies(rawHeaders);
  FUZZ_CHECK(collected.find("\r\n") == Text::npos);
  if (rawHeaders.find("Set-Cookie: ") == std::string_view::npos) FUZZ_CHECK(collected.empty());
  for (const Text& piece : SplitText(collected, "; ")) {
    FUZZ_CHECK(piece.find(';') == Text::npos);
    FUZZ_CHECK(TrimSpaces(piece) == piece);
  }

  CheckMerge(cookies, newCookies);
  CheckMerge(cookies, collected);  // the way both request routines use them
  return 0;
}
