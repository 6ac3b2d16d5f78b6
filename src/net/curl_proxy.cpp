#include "net/curl_proxy.h"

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

}  // namespace quorvel
