#pragma once
// The proxy settings both request clients give libcurl: exactly the proxy the caller names, and
// no proxy from the environment.
#include <curl/curl.h>

namespace quorvel {

// The HTTP proxy `proxy` ("host" or "host:port"; empty: a direct connection) and nothing else:
// no proxy from the environment (http_proxy, ALL_PROXY ...) and no exception from no_proxy. A
// proxy named without a port is on port 80, not on libcurl's 1080. Returns the first option
// libcurl refused, or CURLE_OK.
CURLcode SetGivenProxy(CURL* handle, const char* proxy);

}  // namespace quorvel
