#include "net/headers.h"

#include "text/extract.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Upper-cases the first byte of every part of the name between hyphens when it is an ASCII
// lower-case letter; empty parts (from "--" or a leading or trailing "-") stay empty. "-" and ":"
// are below the trail bytes of double-byte characters, so a part always starts a character.
void CapitalizeName(char* name, std::size_t size) {
  bool partStart = true;
  for (std::size_t i = 0; i < size; ++i) {
    if (partStart && name[i] >= 'a' && name[i] <= 'z')
      name[i] = static_cast<char>(name[i] - 'a' + 'A');
    partStart = name[i] == '-';
  }
}

}  // namespace

Text NormalizeHeaders(std::string_view headers) {
  // Only the pair CR LF splits, and neither CR nor ":" can be the trail byte of a double-byte
  // character, so plain byte searches find the same places a character-wise walk would.
  Text out;
  out.reserve(headers.size());
  std::size_t begin = 0;
  while (begin < headers.size()) {
    std::size_t end = headers.find(kLineBreak, begin);
    if (end == std::string_view::npos) end = headers.size();
    const std::string_view line = headers.substr(begin, end - begin);
    begin = end + kLineBreak.size();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;  // not a header line: empty lines and stray text go
    const std::size_t start = out.size();
    out.append(line).append(kLineBreak);
    CapitalizeName(out.data() + start, colon);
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
