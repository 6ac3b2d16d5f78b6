#pragma once
// A host name as DNS carries it: UTS #46 processing to ASCII, non-transitional (ß and ς stay
// themselves, as browsers read them), the way the WHATWG URL Standard maps a host. One
// implementation per system: ICU's UTS #46 on Linux, IdnToAscii on Windows.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// `host` (UTF-8, at least one character that is not ASCII, or an "xn--" label) mapped and
// made ASCII: case folded, full-width forms and ideographic full stops made plain, each label
// that is not ASCII as punycode "xn--…". Nothing when UTS #46 refuses the name (a disallowed
// character, a broken punycode label, a bidi or joiner rule broken).
std::optional<std::string> IdnaToAscii(std::string_view host);

}  // namespace quorvel
