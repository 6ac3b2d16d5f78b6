/*
 * Checks a URL with curl's own parser, sets the options every whole-file GET shares, then runs one
 * bounded GET whose body goes into a Sink through Collect. HttpReadUrl refuses a URL before any
 * handle exists unless it parses, is http or https, and has a host that may be looked up. The
 * shared options are set first, then this reader's time limits and write callback. Only a 2xx
 * answer that fit within the byte cap returns its body.
 */
#include "net/http_reader.h"

#include <curl/curl.h>

#include <memory>

#include "net/ca_certificates.h"
#include "net/curl_handles.h"
#include "net/tls_options.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

// State shared between HttpReadUrl and Collect through CURLOPT_WRITEDATA. It lives on
// HttpReadUrl's stack for the whole perform.
struct Sink {
  Bytes body;
  std::size_t maxBytes = 0;
  bool overflow = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // With maxBytes 100 and 90 bytes held, a 20-byte chunk makes 110 and is dropped whole. A chunk
  // that brings the total to exactly 100 is kept.
  if (sink->body.size() + n > sink->maxBytes) {
    sink->overflow = true;
    return 0;  // ends the transfer with a write error
  }
  sink->body.append(data, n);
  return n;
}

}  // namespace

bool IsReservedInvalidHost(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const Text lower = AsciiLower(host);
  return lower == "invalid" || lower.ends_with(".invalid");
}

bool IsFetchableHttpUrl(const std::string& url) {
  CurlUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  // The scheme gets its owner before the host lookup, so that lookup's early return still leaves
  // the scheme with its owner.
  const CurlText schemeOwner(scheme);
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  const CurlText hostOwner(host);
  const Text lowerScheme = AsciiLower(scheme);
  // A parsed URL with an empty host is refused.
  return (lowerScheme == "http" || lowerScheme == "https") && host[0] != '\0' &&
         !IsReservedInvalidHost(host);
}

bool IsHttpsUrl(const std::string& url) {
  CurlUrl parsed(curl_url());
  char* scheme = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    return false;
  }
  const CurlText schemeOwner(scheme);
  return AsciiLower(scheme) == "https";
}

void SetWholeFileGetOptions(CURL* handle, const std::string& url, char* errorBuffer,
                            const std::string& caCertificates) {
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // What came over https must not be handed on to plain http by a redirect.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsUrl(url) ? "https" : "http,https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  SetTlsOptions(handle, false);  // the update's reads carry no cookies
  if (!caCertificates.empty()) {
    curl_blob blob{.data = const_cast<char*>(caCertificates.data()),
                   .len = caCertificates.size(),
                   .flags = CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
  } else {
    SetCaCertificates(handle, std::string(), IsHttpsUrl(url));
  }
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");  // direct: no proxy from the environment
}

Bytes HttpReadUrl(const std::string& url, const HttpReadLimits& limits,
                  const std::string& caCertificates) {
  if (!IsFetchableHttpUrl(url)) return {};
  CurlEasy curl(curl_easy_init());
  if (!curl) return {};
  CURL* h = curl.get();
  char error[CURL_ERROR_SIZE] = {};
  Sink sink;
  sink.maxBytes = limits.maxBytes;
  SetWholeFileGetOptions(h, url, error, caCertificates);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  // Any failed transfer returns empty bytes here, including the write error Collect raises past
  // maxBytes.
  if (curl_easy_perform(h) != CURLE_OK) return {};
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // A final status such as 404 gives empty bytes even though a body arrived.
  if (status < 200 || status > 299 || sink.overflow) return {};
  return std::move(sink.body);
}

}  // namespace quorvel
