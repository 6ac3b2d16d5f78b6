#pragma once
// Header-block routines shared by both request routines. A header block is lines joined by CR LF
// (no CR LF needed after the last); only the pair CR LF splits lines.
#include <string_view>

#include "text/text.h"

namespace quorvel {

// Drops every line without ":", capitalises the first byte of the name and every byte after a
// "-", keeps everything else byte for byte, and leaves no CR LF after the last line.
Text NormalizeHeaders(std::string_view headers);

// The text with its first byte upper-cased when it is an ASCII lower-case letter.
Text CapitalizeFirst(std::string_view text);

// The value of header `name` in the block: the first line that starts with `name`, the text
// after the last "name: " in it. Empty when there is none.
Text HeaderValue(std::string_view headerBlock, std::string_view name);

}  // namespace quorvel
