#pragma once
// The request side of the page client that needs no network: the verb of a method and the
// header block a request sends.
#include <optional>
#include <string_view>
#include <vector>

#include "net/http_method.h"
#include "text/text.h"

namespace quorvel {

// The header block of a request: `headers` plus CR LF, the browser-like default lines it lacks
// (Content-Type only for POST), normalised, without "Connection: keep-alive" lines when that is
// the connection value, and the cookie line when `headers` carries none.
Text BuildHeaderBlock(std::string_view headers, HttpMethod method, std::string_view cookies,
                      bool addDefaultHeaders, bool normalizeHeaders);

// The lines of a header block one by one for a transport that takes single lines: empty lines
// are skipped and a line with an empty value ends in ";" (the form that sends "Name:" with no
// value). Empty when a line is no header line at all (no name, no colon, a stray CR or LF).
std::optional<std::vector<Text>> TransportHeaderLines(std::string_view block);

// True when one of the lines is header `name` (letter case ignored), ended by ":" or ";".
bool HasHeaderLine(const std::vector<Text>& lines, std::string_view name);

}  // namespace quorvel
