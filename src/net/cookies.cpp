#include "net/cookies.h"

#include <unordered_set>

#include "text/extract.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

constexpr std::string_view kPieceSeparator = "; ";
constexpr std::string_view kDeleted = "=deleted";

// Drops the separator that follows the last piece appended.
void DropLastSeparator(Text& text, std::string_view separator) {
  if (text.size() >= separator.size()) text.resize(text.size() - separator.size());
}

// Taking the marker out of "…\rSet-Cookie:\n" would join a CR and an LF into a line break,
// which the next request would send as a header line of the server's choosing.
void DropCrBeforeLf(Text& text) {
  Text kept;
  kept.reserve(text.size());
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (*it == '\r' && !kept.empty() && kept.back() == '\n') continue;
    kept.push_back(*it);
  }
  text.assign(kept.rbegin(), kept.rend());
}

}  // namespace

Text CollectSetCookies(std::string_view rawHeaders) {
  constexpr std::string_view kMarker = "Set-Cookie:";
  Text out;
  // Most replies set no cookie: a line can only match where the name occurs at all.
  if (rawHeaders.find("Set-Cookie") == std::string_view::npos) return out;
  for (const Text& line : SplitText(rawHeaders, "\r\n")) {
    if (TextBefore(line, ": ") != "Set-Cookie") continue;
    // Attributes (Path, Expires, HttpOnly...) start at the first ";" and are not kept.
    Text cookie = ContainsText(line, ";") ? ExtractBetween(line, kMarker, ";")
                                          : ReplaceAll(line, kMarker, "", true);
    if (cookie.find("\r\n") != Text::npos) DropCrBeforeLf(cookie);
    out.append(TrimSpaces(cookie)).append(kPieceSeparator);
  }
  DropLastSeparator(out, kPieceSeparator);
  return out;
}

Text MergeCookies(Text& cookies, Text& newCookies) {
  cookies = RemoveSpaces(cookies);
  newCookies = RemoveSpaces(newCookies);

  // Received pieces all stay, even with repeated names; an old piece joins only when no piece
  // so far has its name. The set holds the names of the growing list, so this stays linear for
  // the long texts a hostile server can send.
  std::vector<Text> merged = SplitText(newCookies, ";");
  std::unordered_set<Text> names;
  for (const Text& piece : merged) names.insert(CookieName(piece));
  for (Text& piece : SplitText(cookies, ";")) {
    if (names.insert(CookieName(piece)).second) merged.push_back(std::move(piece));
  }

  Text text;
  for (const Text& piece : merged) {
    if (piece.ends_with(kDeleted)) continue;  // the server deleted this cookie
    text.append(piece).append(kPieceSeparator);
  }
  DropLastSeparator(text, kPieceSeparator);

  cookies = JoinUnique(text, kPieceSeparator);
  return cookies;
}

Text CookieName(std::string_view piece) {
  return TrimSpaces(piece.substr(0, FindText(piece, "=")));
}

bool HasCookieName(const std::vector<Text>& list, std::string_view name) {
  for (const Text& piece : list) {
    if (CookieName(piece) == name) return true;
  }
  return false;
}

Text JoinUnique(std::string_view text, std::string_view separator) {
  Text out;
  std::unordered_set<Text> seen;
  for (Text& piece : SplitText(text, separator)) {
    if (!seen.insert(piece).second) continue;
    out.append(piece).append(separator);
  }
  DropLastSeparator(out, separator);
  return out;
}

int IndexOfText(const std::vector<Text>& list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) return static_cast<int>(i + 1);
  }
  return -1;
}

}  // namespace quorvel
