#pragma once
// Host, port and path of a URL by plain text searches. Understands "http://", "https://" and
// URLs without a scheme; no percent-decoding, user information or bracketed IPv6.
#include <string_view>

#include "text/text.h"

namespace quorvel {

// The host in lower case; with `keepPort`, followed by ":port" when the URL names one.
Text UrlHost(std::string_view url, bool keepPort = false);
// The port: the digits after the last ":" of the host, else 443 for "https", else 80.
int UrlPort(std::string_view url);
// From the first "/" after the scheme to the end (query and fragment included); "/" if none.
Text UrlPath(std::string_view url);

// Starts with "http://" or "https://", in any letter case.
bool IsHttpUrl(std::string_view url);
// A proxy address libcurl takes: "http://", "https://", "socks5://" or "socks5h://" (any letter
// case) and a host.
bool IsProxyUrl(std::string_view url);

// An address from outside as it may be shown or kept: scheme, host, port and path, never its user
// information (a proxy's password), query (a token) or fragment. A text without "://" is kept
// up to its first "?" or "#".
Text ShownAddress(std::string_view url);

}  // namespace quorvel
