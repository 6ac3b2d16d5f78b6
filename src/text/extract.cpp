/*
 * Cuts pieces out of a text around markers found by FindText and FindLastText, with optional case
 * folding. Start positions are 1-based, and values below 1 mean the whole text. A marker that is
 * not found gives empty text. ExtractBetween alone turns each kQuoteMarker in its markers into a
 * double quote first.
 */
#include "text/extract.h"

#include "text/encoding.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

std::size_t StartIndex(int position) {
  // Position 1 and every value below it give index 0.
  return position < 1 ? 0 : static_cast<std::size_t>(position - 1);
}

Text UnquoteMarker(std::string_view marker) {
  // Static, so the Gbk conversion runs once and not on every call.
  static const Text kQuoteMarker = Gbk("#引号");
  return ReplaceAll(marker, kQuoteMarker, "\"");
}

}  // namespace

Text ExtractBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                    int startPosition, bool ignoreCase) {
  const Text start = UnquoteMarker(startMarker);
  const Text end = UnquoteMarker(endMarker);
  const std::size_t found = FindText(text, start, StartIndex(startPosition), ignoreCase);
  if (found == kNotFound) return {};
  // q is just past the start marker, so the end search begins there: in "a[b]c" with "[" and "]",
  // found is 1, q is 2, e is 3, giving "b".
  const std::size_t q = found + start.size();
  const std::size_t e = FindText(text, end, q, ignoreCase);
  if (e == kNotFound) return {};
  return Text(text.substr(q, e - q));
}

Text TextBefore(std::string_view text, std::string_view marker, int start, bool ignoreCase) {
  const std::size_t found = FindText(text, marker, StartIndex(start), ignoreCase);
  return found == kNotFound ? Text() : Text(text.substr(0, found));
}

Text TextAfterLast(std::string_view text, std::string_view marker, int start, bool ignoreCase) {
  // Below 1 passes the whole length; otherwise position start becomes index start - 1.
  const std::size_t limit = start < 1 ? text.size() : static_cast<std::size_t>(start - 1);
  const std::size_t found = FindLastText(text, marker, limit, ignoreCase);
  // The result starts after the marker and leaves it out.
  return found == kNotFound ? Text() : Text(text.substr(found + marker.size()));
}

}  // namespace quorvel
