#include "net/curl_proxy.h"

#include <string_view>

#include "net/curl_handles.h"

namespace quorvel {

CURLcode SetGivenProxy(CURL* handle, const char* proxy) {
  constexpr long kDefaultProxyPort = 80;
  CURLcode code = curl_easy_setopt(handle, CURLOPT_PROXY, proxy);
  if (code == CURLE_OK) code = curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
  if (code == CURLE_OK) {
    code = curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  }
  if (code == CURLE_OK) code = curl_easy_setopt(handle, CURLOPT_PROXYPORT, kDefaultProxyPort);
  return code;
}

CURLcode SetProxyUrlOrEnvironment(CURL* handle, const char* proxyUrl) {
  if (proxyUrl != nullptr && std::string_view(proxyUrl) == kDirectProxy) {
    // An empty text is libcurl's own "no proxy, whatever the environment says".
    const CURLcode code = curl_easy_setopt(handle, CURLOPT_PROXY, "");
    return code != CURLE_OK ? code : curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
  }
  const bool given = proxyUrl != nullptr && *proxyUrl != '\0';
  // nullptr restores libcurl's default, which reads the environment.
  CURLcode code = curl_easy_setopt(handle, CURLOPT_PROXY, given ? proxyUrl : nullptr);
  if (code == CURLE_OK) {
    code =
        curl_easy_setopt(handle, CURLOPT_NOPROXY, given ? "" : static_cast<const char*>(nullptr));
  }
  if (code == CURLE_OK) {
    code = curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  }
  if (code == CURLE_OK) code = curl_easy_setopt(handle, CURLOPT_PROXYPORT, 0L);
  return code;
}

bool EnvironmentNamesProxy(bool secure) {
  // libcurl reads http_proxy in lower case only (HTTP_PROXY may be set by a CGI request).
  const char* const names[] = {secure ? "https_proxy" : "http_proxy",
                               secure ? "HTTPS_PROXY" : "http_proxy", "all_proxy", "ALL_PROXY"};
  for (const char* name : names) {
    const CurlText value(curl_getenv(name));
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace quorvel
