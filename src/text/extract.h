#pragma once
// Marker-based text extraction shared by settings, manifests, URLs, cookies and headers.
// Positions are 1-based byte positions, as the callers count them.
#include <string_view>

#include "text/text.h"

namespace quorvel {

// The text between the first `startMarker` at or after `startPosition` and the first `endMarker`
// after it; empty when either is missing. In both markers "#引号" stands for a double quote.
Text ExtractBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                    int startPosition = 1, bool ignoreCase = false);

// The part of `text` in front of the first `marker` at or after byte position `start`.
Text TextBefore(std::string_view text, std::string_view marker, int start = 1,
                bool ignoreCase = false);

// Everything after the last `marker` that lies wholly in the bytes before position `start`
// (0 means one past the end: the whole text).
Text TextAfterLast(std::string_view text, std::string_view marker, int start = 0,
                   bool ignoreCase = false);

}  // namespace quorvel
