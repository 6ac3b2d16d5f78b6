#pragma once
// The one form every link of quorvel-push takes before it is ordered, checked, sent or kept, so a
// page is one link whichever source named it and however its address was spelt: an IRI mapped to
// a URI as browsers map it (the WHATWG URL Standard).
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// `link` (UTF-8) as an absolute http or https URI of ASCII only: the scheme lower-cased; the host
// percent-decoded, put through UTS #46 to ASCII (punycode labels) and lower-cased; path, query
// and fragment with every byte that is not ASCII, a control, space or DEL percent-encoded as
// UTF-8. Existing percent-escapes, the port as written and everything else stay as they are.
// Nothing when it is no such address: not UTF-8, another scheme or none, user information (a
// password would reach the engines and the history), a host that is empty, that UTS #46 refuses
// or that holds a character no host name has, a port that is no number up to 65535.
// NormalLink(NormalLink(x)) == NormalLink(x).
std::optional<std::string> NormalLink(std::string_view link);

}  // namespace quorvel
