#pragma once
// The proxy settings the request clients give libcurl: for the window's calls exactly the proxy
// the caller names and none from the environment; for quorvel-push's the run's or the
// environment's.
#include <curl/curl.h>

namespace quorvel {

// The HTTP proxy `proxy` ("host" or "host:port"; empty: a direct connection) and nothing else:
// no proxy from the environment (http_proxy, ALL_PROXY ...) and no exception from no_proxy. A
// proxy named without a port is on port 80, not on libcurl's 1080. Returns the first option
// libcurl refused, or CURLE_OK.
CURLcode SetGivenProxy(CURL* handle, const char* proxy);

// quorvel-push's "no proxy at all": neither one named nor the environment's.
inline constexpr const char* kDirectProxy = "direct";

// quorvel-push's proxy: `proxyUrl` ("http://", "https://", "socks5://" or "socks5h://" and a
// host) for every request, no_proxy included; kDirectProxy: none; empty: the environment's
// https_proxy, http_proxy, all_proxy and no_proxy as libcurl reads them.
CURLcode SetProxyUrlOrEnvironment(CURL* handle, const char* proxyUrl);

// The environment names a proxy that a request to a `secure` (https) or plain address may go
// through (no_proxy is not weighed).
bool EnvironmentNamesProxy(bool secure);

}  // namespace quorvel
