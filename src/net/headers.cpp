#include "net/headers.h"

#include "text/extract.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Every part of the name between hyphens goes through CapitalizeFirst; empty parts (from "--" or
// a leading or trailing "-") stay empty, so the hyphens are kept as they are.
Text CapitalizeName(std::string_view name) {
  Text out;
  out.reserve(name.size());
  std::size_t begin = 0;
  for (std::size_t hyphen = FindText(name, "-"); hyphen != kNotFound;
       hyphen = FindText(name, "-", begin)) {
    out.append(CapitalizeFirst(name.substr(begin, hyphen - begin))).push_back('-');
    begin = hyphen + 1;
  }
  out.append(CapitalizeFirst(name.substr(begin)));
  return out;
}

}  // namespace

Text NormalizeHeaders(std::string_view headers) {
  Text out;
  out.reserve(headers.size());
  for (const Text& line : SplitText(headers, kLineBreak)) {
    const std::size_t colon = FindText(line, ":");
    if (colon == kNotFound) continue;  // not a header line: empty lines and stray text go
    const std::string_view view = line;
    out.append(CapitalizeName(view.substr(0, colon))).append(view.substr(colon)).append(kLineBreak);
  }
  if (!out.empty()) out.resize(out.size() - kLineBreak.size());
  return out;
}

Text CapitalizeFirst(std::string_view text) {
  Text out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

Text HeaderValue(std::string_view headerBlock, std::string_view name) {
  for (const Text& line : SplitText(headerBlock, kLineBreak)) {
    if (line.starts_with(name)) return TextAfterLast(line, Text(name) + ": ");
  }
  return {};
}

}  // namespace quorvel
