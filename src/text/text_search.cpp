/*
 * Searches, trims, splits and replaces inside Text while keeping to character boundaries, so a
 * marker never matches from the trail byte of a two-byte character. FindText is the core: the
 * last-match search, the contains and replace helpers and the splitter call it in a loop, each
 * time from just past the previous match. Case folding touches only single-byte ASCII letters, and
 * a space is either ' ' or the full-width A1 A1.
 */
#include "text/text_search.h"

#include <algorithm>

namespace quorvel {
namespace {

constexpr std::string_view kFullWidthSpace = "\xA1\xA1";

unsigned char FoldAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Compares `marker` with the bytes of `text` at `pos`. Folding applies only to single-byte
// characters of the marker, so the trail byte of a double-byte character is compared exactly.
bool MatchesAt(std::string_view text, std::size_t pos, std::string_view marker, bool ignoreCase) {
  // Every caller passes pos no greater than text.size(), so this subtraction does not wrap.
  if (marker.size() > text.size() - pos) return false;
  if (!ignoreCase) return text.compare(pos, marker.size(), marker) == 0;
  for (std::size_t i = 0; i < marker.size();) {
    // Character lengths come from the marker, so the text bytes under a two-byte marker character
    // are compared exactly, unfolded.
    const std::size_t len = CharLength(marker, i);
    if (len == 2) {
      if (text[pos + i] != marker[i] || text[pos + i + 1] != marker[i + 1]) return false;
    } else if (FoldAscii(static_cast<unsigned char>(text[pos + i])) !=
               FoldAscii(static_cast<unsigned char>(marker[i]))) {
      return false;
    }
    i += len;
  }
  return true;
}

// Only single-byte characters are mapped; a trail byte, which may lie in 'A'..'Z', is skipped with
// its lead byte.
template <typename Map>
Text MapAscii(std::string_view text, Map map) {
  Text out(text);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t len = CharLength(out, i);
    if (len == 1) out[i] = static_cast<char>(map(static_cast<unsigned char>(out[i])));
    i += len;
  }
  return out;
}

// The result is 1 for ' ', 2 for A1 A1 and 0 otherwise; i must be a character boundary, which each
// caller ensures by walking character by character.
std::size_t SpaceLengthAt(std::string_view text, std::size_t i) {
  if (text[i] == ' ') return 1;
  if (text.substr(i, 2) == kFullWidthSpace) return 2;
  return 0;
}

}  // namespace

std::size_t FindText(std::string_view text, std::string_view marker, std::size_t from,
                     bool ignoreCase) {
  // An empty marker finds nothing, and so does a start at or past the end.
  if (marker.empty() || from >= text.size() || marker.size() > text.size() - from) {
    return kNotFound;
  }
  const std::size_t last = text.size() - marker.size();
  if (!ignoreCase && static_cast<unsigned char>(marker[0]) < 0x80) {
    // Fast path: memchr-style jumps to candidates, then a check that the candidate is on a
    // character boundary by walking from the last known boundary.
    std::size_t boundary = from;
    std::size_t pos = from;
    while (pos <= last) {
      pos = text.find(marker, pos);
      if (pos == std::string_view::npos || pos > last) return kNotFound;
      while (boundary < pos) boundary += CharLength(text, boundary);
      if (boundary == pos) return pos;
      pos = boundary;  // the candidate was a trail byte; resume at the next boundary
    }
    return kNotFound;
  }
  if (static_cast<unsigned char>(marker[0]) < 0x80) {
    // Case ignored: a tight scan for the marker's first byte in either case, then the same
    // boundary check as above before the full comparison.
    const unsigned char first = FoldAscii(static_cast<unsigned char>(marker[0]));
    std::size_t boundary = from;
    for (std::size_t pos = from; pos <= last; ++pos) {
      if (FoldAscii(static_cast<unsigned char>(text[pos])) != first) continue;
      while (boundary < pos) boundary += CharLength(text, boundary);
      if (boundary == pos && MatchesAt(text, pos, marker, true)) return pos;
    }
    return kNotFound;
  }
  // A marker starting with a lead byte is tried at each character boundary in turn.
  for (std::size_t i = from; i <= last; i += CharLength(text, i)) {
    if (MatchesAt(text, i, marker, ignoreCase)) return i;
  }
  return kNotFound;
}

std::size_t FindLastText(std::string_view text, std::string_view marker, std::size_t limit,
                         bool ignoreCase) {
  // A match counts only when it ends at or before limit. Example: "a-b-c", marker "-", limit 3:
  // matches at 1 and 3, but the one at 3 ends at 4, so 1 is returned.
  limit = std::min(limit, text.size());
  std::size_t found = kNotFound;
  for (std::size_t pos = FindText(text, marker, 0, ignoreCase);
       pos != kNotFound && pos + marker.size() <= limit;
       pos = FindText(text, marker, pos + CharLength(text, pos), ignoreCase)) {
    found = pos;
  }
  return found;
}

bool ContainsText(std::string_view text, std::string_view marker, bool ignoreCase) {
  return FindText(text, marker, 0, ignoreCase) != kNotFound;
}

bool StartsWithText(std::string_view text, std::string_view prefix, bool ignoreCase) {
  return !prefix.empty() && MatchesAt(text, 0, prefix, ignoreCase);
}

Text AsciiLower(std::string_view text) { return MapAscii(text, FoldAscii); }

Text TrimSpaces(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t len = SpaceLengthAt(text, begin);
    if (len == 0) break;
    begin += len;
  }
  // Walk forward so that a full-width space is only recognised on a character boundary.
  std::size_t end = begin;
  // end stays just past the last character that is no space, so trailing spaces of both kinds drop
  // out.
  for (std::size_t i = begin; i < text.size();) {
    const std::size_t space = SpaceLengthAt(text, i);
    const std::size_t len = space != 0 ? space : CharLength(text, i);
    i += len;
    if (space == 0) end = i;
  }
  return Text(text.substr(begin, end - begin));
}

Text RemoveSpaces(std::string_view text) {
  Text out;
  out.reserve(text.size());
  // Walking whole characters keeps a two-byte character whose trail byte is A1 from being read,
  // with the next A1, as a full-width space.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t space = SpaceLengthAt(text, i);
    if (space != 0) {
      i += space;
      continue;
    }
    const std::size_t len = CharLength(text, i);
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

Text ReplaceAll(std::string_view text, std::string_view from, std::string_view to,
                bool ignoreCase) {
  Text out;
  std::size_t copied = 0;
  for (std::size_t pos = FindText(text, from, 0, ignoreCase); pos != kNotFound;
       pos = FindText(text, from, pos + from.size(), ignoreCase)) {
    out.append(text.substr(copied, pos - copied)).append(to);
    copied = pos + from.size();
  }
  if (copied == 0) return Text(text);
  out.append(text.substr(copied));
  return out;
}

std::vector<Text> SplitText(std::string_view text, std::string_view separator) {
  std::vector<Text> pieces;
  if (text.empty()) return pieces;
  std::size_t begin = 0;
  // An empty separator finds nothing, giving the whole text as one piece. A leading separator or
  // two in a row give empty pieces, but a trailing one adds none: "a,,b," gives "a", "", "b".
  for (std::size_t pos = FindText(text, separator); pos != kNotFound;
       pos = FindText(text, separator, begin)) {
    pieces.emplace_back(text.substr(begin, pos - begin));
    begin = pos + separator.size();
  }
  if (begin < text.size()) pieces.emplace_back(text.substr(begin));
  return pieces;
}

}  // namespace quorvel
