#pragma once
// Double-byte-aware searching, case changes, trimming and splitting of CP936 texts.
#include <string_view>
#include <vector>

#include "text/text.h"

namespace quorvel {

inline constexpr std::size_t kNotFound = std::string_view::npos;

// First occurrence of `marker` starting on a character boundary at or after the 0-based byte
// offset `from` (characters are counted from `from` on). An empty marker is never found.
std::size_t FindText(std::string_view text, std::string_view marker, std::size_t from = 0,
                     bool ignoreCase = false);

// Start of the last occurrence of `marker` that lies wholly within the first `limit` bytes.
std::size_t FindLastText(std::string_view text, std::string_view marker,
                         std::size_t limit = std::string_view::npos, bool ignoreCase = false);

bool ContainsText(std::string_view text, std::string_view marker, bool ignoreCase = false);
bool StartsWithText(std::string_view text, std::string_view prefix, bool ignoreCase = false);

// ASCII-only lower case; both bytes of a double-byte character stay as they are.
Text AsciiLower(std::string_view text);

// Spaces are the ASCII space and the full-width space (bytes A1 A1).
Text TrimSpaces(std::string_view text);
Text RemoveSpaces(std::string_view text);

// Every occurrence of `from` replaced by `to`, left to right, on character boundaries.
Text ReplaceAll(std::string_view text, std::string_view from, std::string_view to,
                bool ignoreCase = false);

// Pieces between separators: an empty piece between two adjacent separators and before a leading
// one, none after a trailing separator, none at all for an empty text.
std::vector<Text> SplitText(std::string_view text, std::string_view separator);

}  // namespace quorvel
