#pragma once
// WebRequest: one synchronous HTTP or HTTPS request with browser-like default headers, optional
// cookies, credentials, proxy and time-out; the page comes back decoded by its declared charset.
// Nothing is shared between calls: every call has its own connection, cookies and credentials.
// curl_global_init must have run (once, in main) before the first call.
#include <cstdint>
#include <stop_token>

#include "net/http_method.h"
#include "net/net_fault.h"
#include "net/web_request_redirect.h"
#include "text/text.h"

namespace quorvel {

class KeptConnection;

enum class ProxyRule : unsigned char {
  GivenOnly,         // the window's: `proxy` ("host:port", an HTTP proxy) or none, whatever
                     // the environment says
  UrlOrEnvironment,  // quorvel-push's: `proxy` is a proxy URL; empty: the environment's
};

struct WebRequestOptions {
  Text url;                             // http or https
  HttpMethod method = HttpMethod::Get;  // a value outside the enumerators goes as GET
  Text body;                            // sent when `bodyBytes` is empty, whatever the verb
  Text* cookies = nullptr;  // in/out: "a=1; b=2" or a whole "Cookie: ..." line; gets the merge
  Text* responseCookies = nullptr;  // out
  Text headers;                     // extra request header lines, CR LF separated
  Text* responseHeaders = nullptr;  // out: raw header block of the final response
  bool noRedirect = false;
  Text userName;  // Basic credentials, used only when both are given
  Text password;
  Text proxy;  // "host:port"; empty: no proxy
  Text proxyUserName;
  Text proxyPassword;
  // Per phase (resolve, connect, send, each wait for data); < 1: 30. It also bounds the call as a
  // whole: see kLowSpeedBytes and kTotalTimeoutFactor.
  int timeoutSeconds = 0;
  Text* location = nullptr;        // out: the final response's "Location: " value
  Text* status = nullptr;          // out: "200 OK", or one of the numbered failure messages
  int* statusCode = nullptr;       // out: the final response's status code; 0 when the call failed
  Bytes* responseBytes = nullptr;  // out: the body exactly as received
  bool mergeCookies = true;
  bool addDefaultHeaders = true;
  Bytes bodyBytes;
  bool normalizeHeaders = true;
  // quorvel-push's rules (the defaults are the window's): see RedirectRule and ProxyRule.
  RedirectRule redirects = RedirectRule::Browser;
  ProxyRule proxyRule = ProxyRule::GivenOnly;
  // A stop request cancels the call within about a second (libcurl's progress callback): it then
  // fails with "712 服务器未响应!", its report says NetFault::Cancelled, and nothing of a
  // half-done exchange is delivered.
  std::stop_token stop;
  // When given, the call goes over this kept-alive connection instead of one of its own; the
  // request's bytes are the same either way.
  KeptConnection* connection = nullptr;
  // A PEM file of certificates trusted besides the system's (tests and benchmarks against an
  // https server of their own); empty: the system's alone.
  Text caFile;
  // When not 0, at most this many bytes of body are kept and the transfer ends there: a longer
  // reply counts as received, cut (report->bodyCut), instead of failing at the body limit.
  std::uint64_t keepBodyBytes = 0;
  NetReport* report = nullptr;  // out: why a call failed, and whether the body was cut
};

// A peer that trickles (a byte now and then, never silent for the time-out) must not hold a call
// for ever: once connected, fewer than this many bytes moving (either way) in a span of the
// time-out ends the call as timed out ...
inline constexpr std::uint64_t kLowSpeedBytes = 1024;
// ... and so does a call, redirects included, still running this many time-outs after it began.
inline constexpr int kTotalTimeoutFactor = 10;

// Largest response body kept; a longer one ends the call as a read failure. Pages are far
// smaller; the limit keeps an endless or enormous reply from exhausting memory.
inline constexpr std::uint64_t kMaxResponseBodyBytes = std::uint64_t{256} << 20;

// Everything a WebRequest call gives back.
struct WebResponse {
  Text page;           // decoded by its charset; empty on failure
  Text status;         // "200 OK", or one of the numbered failure messages
  int httpStatus = 0;  // the final response's status code; 0 when the call failed
  Text headers;        // raw header block of the final response
  Text cookies;        // the final response's cookies
  Text location;       // the final response's "Location: " value
  Bytes body;          // exactly as received
  NetReport report;    // why the call failed; whether the body was cut
};

// WebRequest with `method`, its answer as one value: the options' method and their out-pointers
// other than `cookies` are not used. What did not arrive stays empty.
WebResponse SendWebRequest(HttpMethod method, WebRequestOptions options);

// Returns the page text, or empty text on failure, with the failure message in `status` and 0 in
// `statusCode`. `responseCookies`, `responseHeaders`, `location` and `responseBytes` are written
// only when a response arrived; `cookies` changes only through the merge.
Text WebRequest(const WebRequestOptions& options);

// WebRequest with another body limit, for tests of the limit.
Text WebRequestWithBodyLimit(const WebRequestOptions& options, std::uint64_t maxBodyBytes);

}  // namespace quorvel
