#include "net/charset.h"

#include <algorithm>

#include "regex/regex_object.h"
#include "text/encoding.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

constexpr std::size_t kCharsetWindow = 1024;

// A byte search that ignores ASCII case and character boundaries: it finds at least every place
// the pattern can match.
bool ContainsBytesIgnoringCase(std::string_view text, std::string_view lowerMarker) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::search(text.begin(), text.end(), lowerMarker.begin(), lowerMarker.end(),
                     [&](char a, char b) { return lower(a) == b; }) != text.end();
}

}  // namespace

Text DeclaredCharset(std::string_view page) {
  const std::string_view window = page.substr(0, kCharsetWindow);
  // Most replies (the submission interface's JSON, for one) cannot match; this saves compiling
  // the pattern for them.
  if (!ContainsBytesIgnoringCase(window, "charset=") ||
      !ContainsBytesIgnoringCase(window, "<meta")) {
    return {};
  }
  RegexObject regex;
  if (!regex.Run("<meta.+?charset=[^\\w]?([-\\w]+)", window)) return {};
  return regex.SubMatchText(1, 1);
}

std::optional<Text> DecodeCharset(std::string_view bytes, std::string_view charset) {
  if (charset.empty()) return std::nullopt;
  return DecodeToCp936(bytes, IsGbkFamily(charset) ? std::string_view("windows-936") : charset);
}

Text PageText(std::string_view body) {
  Text text = TextFromBytes(body);
  const Text charset = DeclaredCharset(text);
  if (charset.empty() || charset == "gbk" || charset == "gb2312") return text;
  // The whole body is decoded, also past a zero byte; the decoded page is a text again and ends
  // at its first zero byte.
  if (std::optional<Text> decoded = DecodeCharset(body, charset)) return TextFromBytes(*decoded);
  return text;
}

}  // namespace quorvel
