#pragma once
// Cookie texts: pieces separated by ";" on input and "; " in everything produced here.
#include <string_view>
#include <vector>

#include "text/text.h"

namespace quorvel {

// The name=value piece of every line named exactly "Set-Cookie", attributes cut off, "; "-joined.
Text CollectSetCookies(std::string_view rawHeaders);

// Merges `newCookies` into `cookies`: received pieces first, then old pieces whose names are not
// taken, "=deleted" pieces dropped, repeats removed. Both arguments are written back: `newCookies`
// without spaces, `cookies` with the result, which is also returned.
Text MergeCookies(Text& cookies, Text& newCookies);

// The text before the first "=" (the whole piece without one), spaces trimmed.
Text CookieName(std::string_view piece);
bool HasCookieName(const std::vector<Text>& list, std::string_view name);
// The pieces of `text` without repeats, joined by `separator`.
Text JoinUnique(std::string_view text, std::string_view separator);
// 1-based position of the first item equal to `text`, or -1.
int IndexOfText(const std::vector<Text>& list, std::string_view text);

}  // namespace quorvel
