#pragma once
// The parts of ReadPage that read texts rather than markup: the response's header block and
// robots directive lists. Header values are read by hand (they are not HTML).
#include <string>
#include <string_view>
#include <vector>

#include "sources/page_facts.h"

namespace quorvel::cli {

// ASCII whitespace as HTML and HTTP know it.
bool IsBlank(char c);
std::string_view Trim(std::string_view text);
// Whether `text` is `lower` but for ASCII letter case.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower);
// Whether one of the blank-separated words of `words` is `lower` (ASCII letter case ignored), as
// in rel="alternate canonical".
bool HasWordIgnoringCase(std::string_view words, std::string_view lower);

// The comma-separated directives of `list` ("noindex, nofollow") for `agent` ("" for every
// crawler), trimmed and lower-cased, appended to `out` unless there are none.
void AddDirectives(std::string agent, std::string_view list, std::vector<RobotsDirectives>& out);

// Reads the header block of the final response into `facts`: its X-Robots-Tag directives, its
// Link header's canonical targets, its ETag and Last-Modified values. Returns the charset
// parameter of its Content-Type as sent; empty when there is none. Lines end in CR LF or LF; a
// status line starts a response afresh, so only the last response of a block counts.
std::string ReadHeaderFacts(std::string_view headers, PageFacts& facts);

}  // namespace quorvel::cli
