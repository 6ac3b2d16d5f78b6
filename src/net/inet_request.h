#pragma once
// InetRequest: the second request routine, with its own defaults, flags and out-parameters. One
// blocking call, one libcurl easy handle, nothing shared between calls. Every exchange is HTTP/1.1.
#include <cstdint>
#include <stop_token>
#include <string_view>

#include "net/http_method.h"
#include "text/text.h"

namespace quorvel {

struct InetRequestParams {
  Text url;                             // "http://", "https://" or no scheme
  HttpMethod method = HttpMethod::Get;  // a value outside the enumerators goes as GET
  Text body;                            // used when bodyBytes is empty
  Text* cookies = nullptr;              // in/out; nullptr = omitted (the library keeps cookies)
  Text* responseCookies = nullptr;      // out
  Text* headers = nullptr;              // in/out: extra lines in, the block as sent out
  Text* responseHeaders = nullptr;      // out: the raw header block of the response
  bool noRedirect = false;
  Bytes* bodyBytes = nullptr;  // in/out: filled from body when empty (not for GET)
  Text proxy;                  // empty: direct connection
  bool mergeCookies = true;
  bool addDefaultHeaders = true;
  bool normalizeHeaders = true;
  // A stop request cancels the call within about a second, as a failed send.
  std::stop_token stop;
  // Bounds for callers that need little of the answer: past `maxBodyBytes` of body the transfer
  // ends (the body keeps its first `maxBodyBytes`), past `timeoutMs` the call ends as a failed
  // send. 0: no bound.
  std::size_t maxBodyBytes = 0;
  long timeoutMs = 0;
};

// The response body; empty bytes when the request could not be created (the out-parameters then
// keep what the caller had in them). A failed send runs to the end with an empty body and a
// response header text of 5000 spaces.
Bytes InetRequest(const InetRequestParams& params);

// --- The steps of a request, pure, as the request above takes them.

inline constexpr std::string_view kInetDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
inline constexpr std::size_t kInetReadBuffer = 1024;
inline constexpr std::size_t kInetHeaderBuffer = 5000;

// WinInet's request flags, by their published values.
inline constexpr std::uint32_t kInetFlagReload = 0x80000000;
inline constexpr std::uint32_t kInetFlagNeedFile = 0x10;
inline constexpr std::uint32_t kInetFlagNoCookies = 0x80000;
inline constexpr std::uint32_t kInetFlagNoAutoRedirect = 0x200000;
inline constexpr std::uint32_t kInetFlagSecure = 0x800000;
inline constexpr std::uint32_t kInetFlagIgnoreRedirectToHttps = 0x4000;

inline constexpr int kInetOpenTypeDirect = 1;
inline constexpr int kInetOpenTypeProxy = 3;

// Secure when the first 8 bytes, in lower case, are "https://".
bool InetIsSecure(std::string_view url);
// The agent: the User-Agent value in `headers` (exact-case name first, then any case), trimmed;
// the default agent when the block names none.
Text InetAgent(std::string_view headers);

struct InetAccess {
  int accessType = kInetOpenTypeDirect;
  Text proxyName;          // "http=" + proxy for a plain http request
  bool hasBypass = false;  // an empty bypass list when a proxy is used
};
InetAccess InetAccessFor(bool secure, std::string_view proxy);

std::uint32_t InetRequestFlags(bool secure, bool cookiesSupplied, bool noRedirect);

// The header block as sent: defaults added, normalised, the cookie line last.
Text InetHeaderBlock(std::string_view headers, std::string_view url, HttpMethod method,
                     std::string_view cookies, bool addDefaultHeaders, bool normalizeHeaders);

// The raw response header block as a 5000-byte buffer receives it: the block itself when it fits
// with its terminating zero, otherwise (or without any response) 5000 spaces.
Text InetResponseHeaderText(const Text* rawBlock);

}  // namespace quorvel
