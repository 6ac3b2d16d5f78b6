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

// For a translated pattern of the shape  literal prefix, then `.*` `.*?` `.+` or `.+?`, then any
// rest without a top-level `|`, the length of the prefix (0 when the pattern starts with the
// dot); nothing for any other shape or a prefix that holds a line feed. With that shape, an
// attempt that gets past the prefix and still fails has tried the rest at every position up to
// the end of its line, so every later start on that line fails as well.
std::optional<std::size_t> LiteralPrefixBeforeDotStar(std::u16string_view translated);

}  // namespace quorvel
