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
// case), a host, and a port from 1 to 65535 when one is written.
bool IsProxyUrl(std::string_view url);

// A proxy as libcurl reads one from the environment (https_proxy, ALL_PROXY ...): as IsProxyUrl,
// but socks4:// and socks4a:// are taken too, and so is no scheme at all (libcurl's http).
bool IsEnvironmentProxy(std::string_view proxy);

// An http or https address a request can be sent to: the scheme, a host, a port from 1 to 65535
// when one is written, and nothing libcurl's URL parser refuses (blanks, controls).
bool IsWellFormedHttpUrl(std::string_view url);

// An address from outside as it may be shown or kept: scheme, host, port and path, never its user
// information (a proxy's password), query (a token) or fragment. A text without "://" is kept
// up to its first "?" or "#".
Text ShownAddress(std::string_view url);

// ShownAddress, but user information is shown as "***@": a proxy's password is hidden, yet the
// reader sees that the address carries one.
Text ShownProxy(std::string_view url);

// `text` (libcurl's error words, say) with every address in it ("scheme://...", up to a blank or
// a quote) in its ShownProxy form: no query, fragment or password is left.
std::string WithoutSecrets(std::string_view text);

}  // namespace quorvel
