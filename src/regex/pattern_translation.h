#pragma once
// Rewrites a pattern of the script engine's dialect (JavaScript of its time) into PCRE2 syntax,
// for the parts of the dialect that no PCRE2 option expresses. The result is compiled with
// PCRE2_UTF, without PCRE2_UCP, with newline LF, so plain `.`, \d, \w, \s and \b already have the
// dialect's meaning and pass through unchanged.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The PCRE2 pattern for `pattern`, or nothing when the dialect rejects the pattern (a syntax
// error there, or a construct it lacks whose PCRE2 meaning would change the rule silently).
// With `multiline`, ^ and $ match at every \n and every \r, not only at newline sequences.
std::optional<std::u16string> TranslateScriptPattern(std::u16string_view pattern, bool multiline);

}  // namespace quorvel
