#pragma once
// Decoding of a page by the charset its HTML declares.
#include <optional>
#include <string_view>

#include "text/text.h"

namespace quorvel {

// The charset of the first meta tag in the first 1024 bytes of `page` that names one, e.g.
// "utf-8" for <meta charset='utf-8'>; empty text when there is none.
Text DeclaredCharset(std::string_view page);

// `bytes` decoded from `charset` (IANA names and aliases, letter case ignored) into code page
// 936; characters code page 936 lacks become "?". The GB2312 family (GB2312, GB_2312-80, x-gbk,
// EUC-CN ...) is read as code page 936, as browsers read it, because pages that declare it are
// written in GBK. Empty when the charset is unknown.
std::optional<Text> DecodeCharset(std::string_view bytes, std::string_view charset);

// The page text of a response body: the body decoded from its declared charset, unless that is
// "gbk" or "gb2312" exactly (letter case counts) or unknown; then the body bytes as text.
Text PageText(std::string_view body);

}  // namespace quorvel
