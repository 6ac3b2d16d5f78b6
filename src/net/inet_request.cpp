#include "net/inet_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "net/cookies.h"
#include "net/curl_handles.h"
#include "net/curl_proxy.h"
#include "net/headers.h"
#include "net/http_reader.h"
#include "net/tls_options.h"
#include "net/url.h"
#include "text/extract.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

// WinInet's own limits are of this order: a minute to connect, 30 s without data.
constexpr long kConnectTimeoutMs = 60000;
constexpr long kIdleTimeoutSeconds = 30;

// What the request handle is given once all the parameters have been worked out.
struct WireRequest {
  HttpMethod method = HttpMethod::Get;
  bool secure = false;
  Text agent;
  InetAccess access;
  Text host;
  int port = 0;
  Text path;
  std::uint32_t flags = 0;
  Text headerBlock;
  const Bytes* body = nullptr;  // nullptr: no body at all (GET)
  std::stop_token stop;
  std::size_t maxBodyBytes = 0;
  long timeoutMs = 0;
};

struct WireResult {
  Bytes body;
  std::optional<Text> rawHeaders;  // the last response's block; none without any response
};

struct Exchange {
  Bytes body;
  std::size_t maxBodyBytes = 0;  // 0: no bound
  Text headers;
  bool anyResponse = false;
  bool headOnly = false;  // a HEAD sent with a body: no response body follows the headers
  bool interim = false;   // the current block is a 1xx answer
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  if (exchange->maxBodyBytes == 0) {
    exchange->body.append(data, n);
    return n;
  }
  const std::size_t room = exchange->maxBodyBytes - exchange->body.size();
  exchange->body.append(data, std::min(n, room));
  return n <= room ? n : 0;  // 0 ends the transfer: the rest is not wanted
}

// Every response (redirects and interim answers included) starts a new block, so the block
// that remains is the final response's, each line closed by CR LF and the whole by an empty line.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    exchange->headers.clear();
    exchange->anyResponse = true;
    const std::size_t space = line.find(' ');
    exchange->interim = space != std::string_view::npos && line.substr(space + 1).starts_with('1');
  }
  // A block longer than the header buffer is never handed out (it reads as spaces), so what
  // goes past it is not kept: an endless header stream costs no memory.
  if (exchange->headers.size() <= kInetHeaderBuffer) {
    exchange->headers.append(line);
    exchange->headers.append("\r\n");
  }
  // Stop here: libcurl sends the body of this HEAD as it would a POST's, so it would also wait
  // for the response body the headers announce.
  if (line.empty() && exchange->headOnly && !exchange->interim) return 0;
  return size * count;
}

bool IsHostName(std::string_view host) {
  if (host.empty()) return false;
  for (const char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Bytes a request line cannot carry as they are (controls, blanks, non-ASCII) are escaped; the
// rest of the path goes out unchanged.
std::string EncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F) {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Text LineName(std::string_view line) {
  return AsciiLower(TrimSpaces(line.substr(0, line.find(':'))));
}

// The header block as curl header lines. Lines that are no header line, or that would break the
// request apart (a lone CR or LF), are not sent. A line with an empty value goes out as "Name:"
// through curl's "Name;" form (curl takes "Name:" alone as "remove that header"). curl's own
// Accept, Expect and Content-Type are switched off unless the block has them, so what goes out
// is the block and nothing else.
CurlList HeaderList(const Text& block, bool hasBody) {
  curl_slist* list = nullptr;
  bool accept = false;
  bool expect = false;
  bool contentType = false;
  for (const Text& line : SplitText(block, "\r\n")) {
    if (line.empty() || line.find_first_of(std::string_view("\r\n\0", 3)) != Text::npos) continue;
    const std::size_t colon = line.find(':');
    if (colon == Text::npos || colon == 0) continue;
    const Text name = LineName(line);
    accept = accept || name == "accept";
    expect = expect || name == "expect";
    contentType = contentType || name == "content-type";
    const bool emptyValue = line.find_first_not_of(" \t", colon + 1) == Text::npos;
    list =
        curl_slist_append(list, emptyValue ? (line.substr(0, colon) + ";").c_str() : line.c_str());
  }
  if (!accept) list = curl_slist_append(list, "Accept:");
  if (!expect) list = curl_slist_append(list, "Expect:");
  if (hasBody && !contentType) list = curl_slist_append(list, "Content-Type:");
  return CurlList(list);
}

int StopRequested(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

WireResult Send(CURL* h, const WireRequest& request) {
  WireResult result;
  // Through a proxy the name is the proxy's to resolve; a direct request never looks up a
  // reserved name.
  const bool viaProxy = request.access.accessType == kInetOpenTypeProxy;
  const bool reachable = IsHostName(request.host) &&
                         (viaProxy || !IsReservedInvalidHost(request.host)) && request.port >= 0 &&
                         request.port <= 65535;
  if (!reachable) return result;  // like a name that does not resolve: the send fails

  // Port 0 stands for the scheme's own port, as it does for WinInet.
  const int defaultPort = request.secure ? 443 : 80;
  std::string url = std::string(request.secure ? "https://" : "http://") + request.host;
  if (request.port != 0 && request.port != defaultPort) url += ":" + std::to_string(request.port);
  url += EncodePath(request.path);
  char error[CURL_ERROR_SIZE] = {};
  Exchange exchange;
  exchange.maxBodyBytes = request.maxBodyBytes;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // The usage hit, this client's caller, goes out as the page client's calls without cookies do:
  // a revocation server out of reach must not stop it.
  SetTlsOptions(h, false);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(kInetReadBuffer));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kIdleTimeoutSeconds);
  if (request.timeoutMs > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
  if (!request.agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.agent.c_str());

  // Access: the proxy given or a direct connection, whatever the environment says; "http="
  // names a proxy for plain http requests, which is what this request is when it carries that
  // form.
  std::string proxy;
  if (request.access.accessType == kInetOpenTypeProxy) {
    proxy = request.access.proxyName;
    if (StartsWithText(proxy, "http=")) proxy.erase(0, 5);
  }
  SetGivenProxy(h, proxy.c_str());

  // Flags: no cache exists here, so RELOAD and NEED_FILE need nothing. Without NO_COOKIES the
  // library keeps cookies itself for this request (across its redirects).
  if ((request.flags & kInetFlagNoCookies) == 0) curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  if ((request.flags & kInetFlagNoAutoRedirect) == 0) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  }
  // A secure request never follows a redirect down to plain http; a plain one may go up.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                   (request.flags & kInetFlagIgnoreRedirectToHttps) != 0 ? "http,https" : "https");

  const bool hasBody = request.body != nullptr;
  const CurlList headers = HeaderList(request.headerBlock, hasBody);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == HttpMethod::Get) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == HttpMethod::Head && request.body->empty()) {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);  // HEAD: the answer has no body to wait for
  } else {
    // Every other verb sends the body, HEAD included; libcurl sends a body only as it would a
    // POST's, so HEAD goes as a custom verb that ends at the first final answer's headers (a
    // redirect is then not followed).
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    if (request.method != HttpMethod::Post) {
      // The verbs are literals, so their data is zero-terminated.
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, HttpVerb(request.method).data());
    }
    exchange.headOnly = request.method == HttpMethod::Head;
  }
  // The caller's stop request ends the transfer; libcurl asks at least once a second.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &request.stop);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &StopRequested);
  curl_easy_perform(h);  // the outcome shows in what arrived
  result.body = std::move(exchange.body);
  if (exchange.anyResponse) result.rawHeaders = TextFromBytes(exchange.headers);
  return result;
}

}  // namespace

bool InetIsSecure(std::string_view url) { return AsciiLower(url.substr(0, 8)) == "https://"; }

Text InetAgent(std::string_view headers) {
  if (!ContainsText(headers, "User-Agent:", true)) return Text(kInetDefaultAgent);
  const Text block = Text(headers) + "\r\n";
  Text agent = TrimSpaces(ExtractBetween(block, "User-Agent:", "\r\n"));
  if (agent.empty()) agent = TrimSpaces(ExtractBetween(block, "User-Agent:", "\r\n", 1, true));
  return agent;
}

InetAccess InetAccessFor(bool secure, std::string_view proxy) {
  if (proxy.empty()) return {};
  return {.accessType = kInetOpenTypeProxy,
          .proxyName = secure ? Text(proxy) : "http=" + Text(proxy),
          .hasBypass = true};
}

std::uint32_t InetRequestFlags(bool secure, bool cookiesSupplied, bool noRedirect) {
  std::uint32_t flags = kInetFlagReload | kInetFlagNeedFile;
  if (cookiesSupplied) flags |= kInetFlagNoCookies;
  if (noRedirect) flags |= kInetFlagNoAutoRedirect;
  flags |= secure ? kInetFlagSecure : kInetFlagIgnoreRedirectToHttps;
  return flags;
}

Text InetHeaderBlock(std::string_view headers, std::string_view url, HttpMethod method,
                     std::string_view cookies, bool addDefaultHeaders, bool normalizeHeaders) {
  Text block(headers);
  if (addDefaultHeaders) {
    if (block.empty()) block = "Accept: */*";
    if (!ContainsText(block, "Accept:", true)) block += "\r\nAccept: */*";
    if (!ContainsText(block, "Referer:", true)) block += "\r\nReferer: " + Text(url);
    if (!ContainsText(block, "Accept-Language:", true)) block += "\r\nAccept-Language: zh-cn";
    if (SentMethod(method) == HttpMethod::Post && !ContainsText(block, "Content-Type:", true)) {
      block += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
  }
  if (normalizeHeaders) block = NormalizeHeaders(block);
  if (!cookies.empty()) {
    block += ContainsText(cookies, "Cookie:") ? "\r\n" : "\r\nCookie: ";
    block += cookies;
  }
  return block;
}

Text InetResponseHeaderText(const Text* rawBlock) {
  if (rawBlock == nullptr || rawBlock->size() + 1 > kInetHeaderBuffer) {
    return Text(kInetHeaderBuffer, ' ');
  }
  return *rawBlock;
}

Bytes InetRequest(const InetRequestParams& params) {
  const HttpMethod method = SentMethod(params.method);
  const bool secure = InetIsSecure(params.url);
  const Text headersIn = params.headers != nullptr ? *params.headers : Text();

  WireRequest request;
  request.method = method;
  request.secure = secure;
  request.agent = InetAgent(headersIn);
  request.access = InetAccessFor(secure, params.proxy);
  request.host = UrlHost(params.url);
  request.port = UrlPort(params.url);
  request.path = UrlPath(params.url);
  request.flags = InetRequestFlags(secure, params.cookies != nullptr, params.noRedirect);
  request.stop = params.stop;
  request.maxBodyBytes = params.maxBodyBytes;
  request.timeoutMs = params.timeoutMs;

  // The request handle: from here on the out-parameters are written.
  const CurlEasy curl(curl_easy_init());
  if (!curl) return {};

  const Text cookiesIn = params.cookies != nullptr ? *params.cookies : Text();
  request.headerBlock = InetHeaderBlock(headersIn, params.url, method, cookiesIn,
                                        params.addDefaultHeaders, params.normalizeHeaders);
  if (params.headers != nullptr) *params.headers = request.headerBlock;

  Bytes ownBody;
  Bytes& bodyBytes = params.bodyBytes != nullptr ? *params.bodyBytes : ownBody;
  if (method != HttpMethod::Get) {
    if (bodyBytes.empty()) bodyBytes = params.body;
    request.body = &bodyBytes;
  }

  WireResult result = Send(curl.get(), request);

  const Text responseHeaders =
      InetResponseHeaderText(result.rawHeaders ? &*result.rawHeaders : nullptr);
  Text responseCookies = CollectSetCookies(responseHeaders);
  if (params.mergeCookies && params.cookies != nullptr) {
    responseCookies = MergeCookies(*params.cookies, responseCookies);
  }
  if (params.responseHeaders != nullptr) *params.responseHeaders = responseHeaders;
  if (params.responseCookies != nullptr) *params.responseCookies = responseCookies;
  return std::move(result.body);
}

}  // namespace quorvel
