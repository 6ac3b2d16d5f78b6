#include "net/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "net/ca_certificates.h"
#include "net/charset.h"
#include "net/cookies.h"
#include "net/curl_handles.h"
#include "net/curl_proxy.h"
#include "net/kept_connection.h"
#include "net/tls_options.h"
#include "net/url.h"
#include "net/web_request_headers.h"
#include "net/web_request_redirect.h"
#include "net/web_request_url.h"
#include "text/encoding.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long long kDefaultTimeoutMs = 30000;

enum class Failure {
  kPlatform,        // 700
  kUrl,             // 701
  kSession,         // 702
  kRequest,         // 704
  kTimeouts,        // 705
  kCredentials,     // 707
  kCookieOption,    // 708
  kRedirectOption,  // 709
  kHeaders,         // 710
  kSend,            // 711
  kNoResponse,      // 712
  kRead,            // 713
};

const Text& Message(Failure failure) {
  static const std::vector<Text> kMessages = {
      Gbk("700 当前系统不支持WinHttp服务!"),
      Gbk("701 解析URL地址失败!"),
      Gbk("702 创建WinHttp会话失败!"),
      Gbk("704 创建WinHttp请求失败!"),
      Gbk("705 设置超时时间失败!"),
      Gbk("707 设置代理凭证失败!"),
      Gbk("708 禁止自动设置Cookies失败!"),
      Gbk("709 重定向设置失败!"),
      Gbk("710 设置协议头失败!"),
      Gbk("711 发送请求失败!"),
      Gbk("712 服务器未响应!"),
      Gbk("713 读取数据失败!"),
  };
  return kMessages[static_cast<std::size_t>(failure)];
}

bool HttpSupported() {
  static const bool supported = [] {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    for (const char* const* p = info->protocols; p != nullptr && *p != nullptr; ++p) {
      if (std::string_view(*p) == "http") return true;
    }
    return false;
  }();
  return supported;
}

// What one request/response exchange (one redirect hop) brought back. The callbacks fill it.
struct Exchange {
  std::uint64_t maxBodyBytes = 0;
  std::uint64_t keepBodyBytes = 0;  // 0: a longer body fails at maxBodyBytes
  Clock::duration silenceLimit{};
  Clock::time_point endBy{};  // the call's total limit, the same for all its hops
  std::stop_token stop;
  bool cancelled = false;  // ended because the caller asked to stop
  bool headOnly = false;   // a HEAD sent with a body: no response body will follow the headers

  Bytes body;
  std::string rawHeaders;  // the latest header section, CR LF lines, blank line included
  int statusCode = 0;
  bool sectionClosed = true;
  bool headersComplete = false;  // a final (non-1xx) header section has ended
  bool connected = false;        // connection, TLS and proxy tunnel are up
  bool bodyTooLarge = false;
  bool bodyCut = false;     // the first keepBodyBytes were kept, the rest not read
  bool silent = false;      // ended by a time limit: silence, a trickle or the total
  std::string timedOutWhy;  // which limit, for the report
  Clock::time_point lastMove{};
  curl_off_t lastUploaded = -1;
  // The low-speed span: bytes moved (either way) since it began.
  Clock::time_point spanStart{};
  std::uint64_t spanBytes = 0;

  void Moved(std::size_t bytes) {
    lastMove = Clock::now();
    spanBytes += bytes;
  }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  ex->Moved(n);
  if (ex->keepBodyBytes > 0 && ex->body.size() + n > ex->keepBodyBytes) {
    ex->body.append(data, static_cast<std::size_t>(ex->keepBodyBytes - ex->body.size()));
    ex->bodyCut = true;
    return 0;  // ends the transfer: the rest is not wanted
  }
  if (ex->body.size() + n > ex->maxBodyBytes) {
    ex->bodyTooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  ex->body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  ex->Moved(n);
  if (ex->headersComplete) return n;  // trailers of a chunked body are no response headers
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (ex->sectionClosed) {
    // An interim (1xx) response is followed by the real one; only the last section is kept.
    ex->rawHeaders.clear();
    ex->sectionClosed = false;
    const std::size_t space = line.find(' ');
    ex->statusCode = 0;
    for (std::size_t i = space == std::string_view::npos ? line.size() : space + 1;
         i < line.size() && line[i] >= '0' && line[i] <= '9' && ex->statusCode < 1000; ++i) {
      ex->statusCode = ex->statusCode * 10 + (line[i] - '0');
    }
  }
  ex->rawHeaders.append(line).append("\r\n");
  if (line.empty()) {
    ex->sectionClosed = true;
    if (ex->statusCode < 100 || ex->statusCode >= 200) {
      ex->headersComplete = true;
      if (ex->headOnly) return 0;  // stop here: the answer to HEAD has no body to wait for
    }
  }
  return n;
}

int OnPrereq(void* user, char*, char*, int, int) {
  auto* ex = static_cast<Exchange*>(user);
  ex->connected = true;
  ex->lastMove = Clock::now();
  ex->spanStart = ex->lastMove;
  ex->spanBytes = 0;
  return CURL_PREREQFUNC_OK;
}

// Three limits, so that neither a silent peer nor a trickling one holds the call: each wait for
// data (the time-out), the pace once connected (kLowSpeedBytes per time-out), and the whole call
// (kTotalTimeoutFactor time-outs). Connecting has its own limit.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* ex = static_cast<Exchange*>(user);
  if (ex->stop.stop_requested()) {
    ex->cancelled = true;
    return 1;
  }
  const Clock::time_point now = Clock::now();
  const auto timedOut = [ex](std::string why) {
    ex->silent = true;
    ex->timedOutWhy = std::move(why);
    return 1;
  };
  if (now >= ex->endBy) return timedOut("the request did not end within its total time limit");
  if (!ex->connected) {
    ex->lastMove = now;
    return 0;
  }
  if (uploaded != ex->lastUploaded) {
    const curl_off_t before = std::max<curl_off_t>(ex->lastUploaded, 0);
    if (uploaded > before) ex->Moved(static_cast<std::size_t>(uploaded - before));
    ex->lastUploaded = uploaded;
    ex->lastMove = now;
    return 0;
  }
  if (now - ex->lastMove >= ex->silenceLimit)
    return timedOut("nothing arrived within the time-out");
  if (now - ex->spanStart >= ex->silenceLimit) {
    if (ex->spanBytes < kLowSpeedBytes) return timedOut("the server sent too slowly");
    ex->spanStart = now;
    ex->spanBytes = 0;
  }
  return 0;
}

// One request of the call: the first one, or one that follows a redirect.
struct Hop {
  Text url;     // handed to libcurl; it also resolves relative redirect targets against it
  Text target;  // request target of the first hop; later hops let libcurl derive it
  bool first = true;
  bool secure = false;
  bool sameOrigin = true;  // this hop and every one before it at the first hop's origin
  std::string_view verb;
  bool sendBody = false;
  bool bodyDropped = false;  // a redirect has turned the request into one without its body
};

struct CallSettings {
  const WebRequestOptions& options;
  std::string_view body;
  const std::vector<Text>& headerLines;
  bool blockHasAccept;
  bool blockHasContentType;
  bool blockHasExpect;
  bool blockHasProxyConnection;
  bool cookieEngine;
  bool firstSecure;
  long long timeoutMs;
  std::uint64_t maxBodyBytes;
};

Text CookieValue(std::string_view line) {
  std::string_view value = line.substr(line.find(':') + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return Text(value);
}

// Sets the options every hop of the call shares. Returns the failure a rejected option stands
// for.
std::optional<Failure> ConfigureCall(CURL* handle, const CallSettings& call, Exchange& ex,
                                     char* errorBuffer) {
  OptionSetter set(handle);
  set.Set(CURLOPT_ERRORBUFFER, errorBuffer)
      .Set(CURLOPT_PROTOCOLS_STR, "http,https")
      .Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
      .Set(CURLOPT_NOSIGNAL, 1L)
      .Set(CURLOPT_TCP_NODELAY, 1L)
      .Set(CURLOPT_PATH_AS_IS, 1L)
      .Set(CURLOPT_SSL_VERIFYPEER, 1L)
      .Set(CURLOPT_SSL_VERIFYHOST, 2L)
      .Set(CURLOPT_HTTP_CONTENT_DECODING, 0L)
      .Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)
      .Set(CURLOPT_WRITEFUNCTION, &OnBody)
      .Set(CURLOPT_WRITEDATA, &ex)
      .Set(CURLOPT_HEADERFUNCTION, &OnHeader)
      .Set(CURLOPT_HEADERDATA, &ex)
      .Set(CURLOPT_PREREQFUNCTION, &OnPrereq)
      .Set(CURLOPT_PREREQDATA, &ex)
      .Set(CURLOPT_NOPROGRESS, 0L)
      .Set(CURLOPT_XFERINFOFUNCTION, &OnProgress)
      .Set(CURLOPT_XFERINFODATA, &ex);
  if (set.Failed()) return Failure::kRequest;

  if (SetCaCertificates(handle, call.options.caFile, call.firstSecure) != CURLE_OK ||
      SetTlsOptions(handle, call.cookieEngine) != CURLE_OK) {
    return Failure::kRequest;
  }

  set.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(call.timeoutMs));
  if (set.Failed()) return Failure::kTimeouts;

  // With cookies given, cookies set during redirects are kept for the following hops (the jar
  // lives in this call's handle only); without, no cookie is stored or sent automatically.
  if (call.cookieEngine) set.Set(CURLOPT_COOKIEFILE, "");
  if (set.Failed()) return Failure::kCookieOption;

  set.Set(CURLOPT_FOLLOWLOCATION, 0L);
  if (set.Failed()) return Failure::kRedirectOption;
  return std::nullopt;
}

// Sets the options of one hop, replacing those of the hop before. (Resetting the handle instead
// would lose libcurl's list of cookie files without freeing it.)
std::optional<Failure> ConfigureHop(CURL* handle, const Hop& hop, const CallSettings& call,
                                    Exchange& ex, CurlList& headerList) {
  const WebRequestOptions& o = call.options;
  OptionSetter set(handle);

  // The proxy serves the first hop's scheme only, so an http call that is redirected to https
  // goes there directly; an https call can only stay on https.
  const bool useProxy = !o.proxy.empty() && (call.firstSecure || !hop.secure);
  const CURLcode proxySet = o.proxyRule == ProxyRule::UrlOrEnvironment
                                ? SetProxyUrlOrEnvironment(handle, o.proxy.c_str())
                                : SetGivenProxy(handle, useProxy ? o.proxy.c_str() : "");
  if (proxySet != CURLE_OK) return Failure::kSession;

  set.Set(CURLOPT_URL, hop.url.c_str())
      .Set(CURLOPT_REQUEST_TARGET, hop.target.empty() ? nullptr : hop.target.c_str());

  // The verb and the body, from a plain GET on. libcurl sends no body with NOBODY, so a HEAD
  // with a body is sent as a custom verb and the transfer stops after the response headers.
  set.Set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr))
      .Set(CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr))
      .Set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1})
      .Set(CURLOPT_HTTPGET, 1L);
  const auto size = static_cast<curl_off_t>(hop.sendBody ? call.body.size() : 0);
  ex.headOnly = false;
  if (hop.verb == "HEAD" && !hop.sendBody) {
    set.Set(CURLOPT_NOBODY, 1L);
  } else if (hop.verb == "POST" || hop.verb == "PUT" || hop.sendBody) {
    set.Set(CURLOPT_POSTFIELDSIZE_LARGE, size).Set(CURLOPT_POSTFIELDS, call.body.data());
  }
  if (hop.verb != "GET" && hop.verb != "POST" && !(hop.verb == "HEAD" && !hop.sendBody)) {
    set.Set(CURLOPT_CUSTOMREQUEST, Text(hop.verb).c_str());
    ex.headOnly = hop.verb == "HEAD";
  } else if (hop.verb == "GET" && hop.sendBody) {
    set.Set(CURLOPT_CUSTOMREQUEST, "GET");
  }
  // The limit is about bodies received, so it does not apply to the length a HEAD answer
  // announces (libcurl would refuse the answer as too large).
  set.Set(
      CURLOPT_MAXFILESIZE_LARGE,
      static_cast<curl_off_t>(hop.verb == "HEAD" || o.keepBodyBytes > 0 ? 0 : call.maxBodyBytes));
  if (set.Failed()) return Failure::kRequest;

  // Basic credentials go out with the first request, and only to the first hop's origin.
  const bool serverCredentials = !o.userName.empty() && !o.password.empty() && hop.sameOrigin;
  const bool proxyCredentials = useProxy && !o.proxyUserName.empty() && !o.proxyPassword.empty();
  set.Set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC))
      .Set(CURLOPT_USERNAME, serverCredentials ? o.userName.c_str() : nullptr)
      .Set(CURLOPT_PASSWORD, serverCredentials ? o.password.c_str() : nullptr)
      .Set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC))
      .Set(CURLOPT_PROXYUSERNAME, proxyCredentials ? o.proxyUserName.c_str() : nullptr)
      .Set(CURLOPT_PROXYPASSWORD, proxyCredentials ? o.proxyPassword.c_str() : nullptr);
  if (set.Failed()) return Failure::kCredentials;

  // The block goes out as built. Lines libcurl would add on its own are switched off by an
  // empty entry; Host and Content-Length are the transport's and stay.
  curl_slist* list = nullptr;
  Text jarCookies;
  auto append = [&list](const char* line) {
    curl_slist* grown = curl_slist_append(list, line);
    if (grown == nullptr) return false;
    list = grown;
    return true;
  };
  bool ok = true;
  for (const Text& line : call.headerLines) {
    // The caller's credentials and cookies are for the first origin only, as libcurl and
    // browsers keep their own; lines about a body go once a redirect has dropped the body.
    if ((!hop.sameOrigin && IsOriginBoundLine(line)) || (hop.bodyDropped && IsBodyLine(line))) {
      continue;
    }
    // After the first hop the jar may add cookies of its own; they join the block's cookie
    // line so that the request still carries one Cookie header.
    if (call.cookieEngine && !hop.first && StartsWithText(line, "Cookie:", true)) {
      jarCookies += (jarCookies.empty() ? "" : "; ") + CookieValue(line);
      continue;
    }
    ok = ok && append(line.c_str());
  }
  if (!call.blockHasAccept) ok = ok && append("Accept:");
  if (!call.blockHasExpect) ok = ok && append("Expect:");
  if (!call.blockHasContentType) ok = ok && append("Content-Type:");
  if (!call.blockHasProxyConnection) ok = ok && append("Proxy-Connection:");
  headerList.reset(list);
  if (!ok) return Failure::kHeaders;
  set.Set(CURLOPT_HTTPHEADER, list)
      .Set(CURLOPT_COOKIE, jarCookies.empty() ? nullptr : jarCookies.c_str());
  if (set.Failed()) return Failure::kHeaders;
  return std::nullopt;
}

// Maps a transfer that ended without a complete response to the step that failed: sending
// (resolve, connect, TLS, proxy, upload) or receiving.
Failure TransferFailure(CURL* handle, CURLcode code, const Exchange& ex, bool firstHop,
                        std::size_t bodySize) {
  if (!firstHop) return Failure::kNoResponse;  // redirects are followed inside the receive step
  if (!ex.connected || code == CURLE_SEND_ERROR) return Failure::kSend;
  if (ex.silent) {
    curl_off_t uploaded = 0;
    curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    return uploaded < static_cast<curl_off_t>(bodySize) ? Failure::kSend : Failure::kNoResponse;
  }
  return Failure::kNoResponse;
}

// A kept handle outlives the call: nothing of the call's stack may stay pointed at. A handle of
// the call's own is cleaned up by its owner.
struct ForgetCallState {
  bool kept = false;
  void operator()(CURL* handle) const {
    if (kept) curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  }
};

// How a call ends without a response to deliver: the numbered message, and when the cause is
// known, what goes into the caller's report (libcurl's words when `detail` is empty).
struct CallFailure {
  Failure failure;
  std::optional<NetFault> fault;
  std::string detail;
};

// One WebRequest call: prepared from the options, run over the redirects it follows, then its
// final response delivered or its failure written.
class PageCall {
 public:
  PageCall(const WebRequestOptions& options, std::uint64_t maxBodyBytes)
      : options_(options), maxBodyBytes_(maxBodyBytes) {}
  PageCall(const PageCall&) = delete;
  PageCall& operator=(const PageCall&) = delete;

  Text Run() {
    if (const std::optional<Failure> failure = Prepare()) return Fail({.failure = *failure});
    if (std::optional<CallFailure> failure = Exchanges()) return Fail(*failure);
    return Deliver();
  }

 private:
  std::optional<Failure> Prepare();
  std::optional<CallFailure> Exchanges();
  NetFault TransferFault(CURLcode code, const Exchange& ex) const;
  Text Deliver();
  Text Fail(const CallFailure& failure);

  const WebRequestOptions& options_;
  const std::uint64_t maxBodyBytes_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::optional<RequestUrl> url_;
  Text cookies_;
  std::vector<Text> headerLines_;
  std::string_view body_;
  CurlEasy owned_;
  std::unique_ptr<CURL, ForgetCallState> handle_;
  std::optional<CallSettings> call_;
  Hop hop_;
  Text firstUrl_;
  Exchange ex_;
  CurlList headerList_;
  NetFault brokenOff_ = NetFault::None;  // how the delivered body broke off
  Clock::time_point endBy_{};            // the call's total limit
};

// The request as far as it needs no network: the URL cracked, the header block built, the
// handle (the kept connection's or one of the call's own) given the options all hops share,
// and the first hop.
std::optional<Failure> PageCall::Prepare() {
  const WebRequestOptions& o = options_;
  if (!HttpSupported()) return Failure::kPlatform;
  url_ = CrackRequestUrl(o.url);
  if (!url_) return Failure::kUrl;

  cookies_ = o.cookies != nullptr ? *o.cookies : Text();
  const Text block =
      BuildHeaderBlock(o.headers, o.method, cookies_, o.addDefaultHeaders, o.normalizeHeaders);
  std::optional<std::vector<Text>> lines = TransportHeaderLines(block);
  if (!lines) return Failure::kHeaders;
  headerLines_ = std::move(*lines);

  const bool kept = o.connection != nullptr;
  owned_.reset(kept ? nullptr : curl_easy_init());
  CURL* const raw = kept ? o.connection->Handle() : owned_.get();
  if (raw == nullptr) return Failure::kSession;
  handle_ = std::unique_ptr<CURL, ForgetCallState>(raw, ForgetCallState{.kept = kept});

  body_ = !o.bodyBytes.empty() ? std::string_view(o.bodyBytes) : std::string_view(o.body);
  call_.emplace(CallSettings{
      .options = o,
      .body = body_,
      .headerLines = headerLines_,
      .blockHasAccept = HasHeaderLine(headerLines_, "Accept"),
      .blockHasContentType = HasHeaderLine(headerLines_, "Content-Type"),
      .blockHasExpect = HasHeaderLine(headerLines_, "Expect"),
      .blockHasProxyConnection = HasHeaderLine(headerLines_, "Proxy-Connection"),
      .cookieEngine = !cookies_.empty(),
      .firstSecure = url_->secure,
      .timeoutMs = o.timeoutSeconds >= 1 ? o.timeoutSeconds * 1000LL : kDefaultTimeoutMs,
      .maxBodyBytes = maxBodyBytes_,
  });

  const Text target = RequestTarget(url_->objectName);
  // A plain request through a proxy names the whole URL; through a tunnel, the path only. Under
  // quorvel-push's rule the proxy may come from the environment, so libcurl forms the target.
  const bool proxyRuleOfRun = o.proxyRule == ProxyRule::UrlOrEnvironment;
  const bool viaProxy = !o.proxy.empty() && !url_->secure;
  hop_ = Hop{
      .url = AbsoluteUrl(*url_, target.substr(0, target.find('#'))),
      .target = proxyRuleOfRun ? Text()
                : viaProxy     ? AbsoluteUrl(*url_, target)
                               : target,
      .first = true,
      .secure = url_->secure,
      .sameOrigin = true,
      .verb = HttpVerb(o.method),
      .sendBody = !body_.empty(),
  };
  firstUrl_ = hop_.url;
  endBy_ = Clock::now() + kTotalTimeoutFactor * std::chrono::milliseconds(call_->timeoutMs);
  return ConfigureCall(handle_.get(), *call_, ex_, errorBuffer_);
}

// The fault a transfer that ended short stands for, for the caller's report.
NetFault PageCall::TransferFault(CURLcode code, const Exchange& ex) const {
  if (ex.silent) return NetFault::Timeout;
  long connectCode = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode);
  if (connectCode != 0 && (connectCode < 200 || connectCode >= 300)) return NetFault::Proxy;
  // A tunnel the proxy said was open, then closed before the server said a word of TLS: the
  // proxy never reached the server (OpenSSL calls a bare close SSL_ERROR_SYSCALL or an
  // unexpected EOF).
  if (connectCode != 0 && code == CURLE_SSL_CONNECT_ERROR) {
    const std::string_view words(errorBuffer_);
    if (words.find("SSL_ERROR_SYSCALL") != std::string_view::npos ||
        words.find("unexpected eof") != std::string_view::npos) {
      return NetFault::Proxy;
    }
  }
  const bool proxied = options_.proxyRule == ProxyRule::UrlOrEnvironment
                           ? options_.proxy != kDirectProxy &&
                                 (!options_.proxy.empty() || EnvironmentNamesProxy(url_->secure))
                           : !options_.proxy.empty();
  const NetFault fault = NetFaultOf(code, proxied);
  return fault == NetFault::None ? NetFault::Reset : fault;
}

// The exchanges of the call, one per hop, until the response to deliver is in `ex_`; a failure
// otherwise.
std::optional<CallFailure> PageCall::Exchanges() {
  const WebRequestOptions& o = options_;
  for (int redirects = 0;; ++redirects) {
    ex_ = Exchange{.maxBodyBytes = maxBodyBytes_,
                   .keepBodyBytes = o.keepBodyBytes,
                   .silenceLimit = std::chrono::milliseconds(call_->timeoutMs),
                   .endBy = endBy_,
                   .stop = o.stop};
    const CallFailure cancelled{.failure = Failure::kNoResponse,
                                .fault = NetFault::Cancelled,
                                .detail = "stopped before it ended"};
    if (o.stop.stop_requested()) return cancelled;
    if (const std::optional<Failure> failure =
            ConfigureHop(handle_.get(), hop_, *call_, ex_, headerList_)) {
      return CallFailure{.failure = *failure};
    }
    const CURLcode code = curl_easy_perform(handle_.get());
    if (ex_.cancelled) return cancelled;

    // Past the body limit the call fails as a read failure, never as a truncated success.
    if (ex_.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      return CallFailure{.failure = Failure::kRead, .fault = NetFault::TooLarge};
    }
    if (!ex_.headersComplete) {
      return CallFailure{
          .failure = TransferFailure(handle_.get(), code, ex_, redirects == 0, body_.size()),
          .fault = TransferFault(code, ex_),
          .detail = ex_.timedOutWhy};
    }
    // A body that breaks off after the headers arrived is delivered as far as it came; the
    // status text then stands where the read failure was noted. A body cut on purpose is
    // complete as far as the caller wants it.
    const bool bodyComplete =
        code == CURLE_OK || ex_.bodyCut || (ex_.headOnly && code == CURLE_WRITE_ERROR);
    brokenOff_ = bodyComplete ? NetFault::None : TransferFault(code, ex_);

    if (o.noRedirect) return std::nullopt;
    char* next = nullptr;
    if (curl_easy_getinfo(handle_.get(), CURLINFO_REDIRECT_URL, &next) != CURLE_OK) next = nullptr;
    const Text nextUrl = next != nullptr ? Text(next) : Text();
    const RedirectPlan plan = PlanRedirectUnder(o.redirects, ex_.statusCode, nextUrl, firstUrl_,
                                                hop_.secure, redirects, hop_.verb, hop_.sendBody);
    if (plan.action == RedirectAction::Deliver) return std::nullopt;
    if (plan.action == RedirectAction::Refuse || plan.action == RedirectAction::Fail) {
      return CallFailure{.failure = Failure::kNoResponse,
                         .fault = NetFault::Redirected,
                         .detail = std::to_string(ex_.statusCode) + " to " + ShownAddress(nextUrl)};
    }
    // A redirect whose own body broke off fails as a failed receive.
    if (!bodyComplete) return CallFailure{.failure = Failure::kNoResponse, .fault = brokenOff_};
    hop_.bodyDropped =
        hop_.bodyDropped || plan.verb != hop_.verb || (hop_.sendBody && !plan.sendBody);
    hop_.verb = plan.verb;
    hop_.sendBody = plan.sendBody;
    hop_.url = nextUrl;
    hop_.target.clear();
    hop_.first = false;
    hop_.secure = StartsWithText(nextUrl, "https://", true);
    // Once a redirect has left the first origin, coming back does not bring the credentials
    // back: the other host chose where they would go.
    hop_.sameOrigin = hop_.sameOrigin && SameOrigin(firstUrl_, nextUrl);
  }
}

// The response side once the final response is in: status text and code, headers, cookies,
// location, body, page text, and how the body ended.
Text PageCall::Deliver() {
  const WebRequestOptions& o = options_;
  if (o.report != nullptr) {
    o.report->bodyCut = ex_.bodyCut;
    o.report->fault = brokenOff_;
    if (brokenOff_ != NetFault::None) {
      o.report->detail = ex_.timedOutWhy.empty() ? WithoutSecrets(errorBuffer_) : ex_.timedOutWhy;
    }
  }
  if (o.statusCode != nullptr) {
    // libcurl's reading of the last status line: the 1xx answers and a proxy's answer to
    // CONNECT before it are not the response.
    long code = 0;
    if (curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) code = 0;
    *o.statusCode = static_cast<int>(code);
  }
  const Text headers = TextFromBytes(ex_.rawHeaders);
  if (o.status != nullptr) {
    // The status line from its 10th byte on: "HTTP/1.1 200 OK" gives "200 OK".
    constexpr std::size_t kStatusStart = 9;
    const std::size_t end =
        headers.size() > kStatusStart ? FindText(headers, "\r\n", kStatusStart) : kNotFound;
    *o.status = end == kNotFound ? Text() : headers.substr(kStatusStart, end - kStatusStart);
  }
  if (o.responseHeaders != nullptr) *o.responseHeaders = headers;
  if (o.location != nullptr) {
    constexpr std::string_view kLocation = "Location: ";
    for (const Text& line : SplitText(headers, "\r\n")) {
      if (StartsWithText(line, kLocation, true)) *o.location = line.substr(kLocation.size());
    }
  }
  Text received = CollectSetCookies(headers);
  if (o.mergeCookies && o.cookies != nullptr && !o.cookies->empty()) {
    received = MergeCookies(*o.cookies, received);
  }
  if (o.responseCookies != nullptr) *o.responseCookies = std::move(received);
  Text page = PageText(ex_.body);
  if (o.responseBytes != nullptr) *o.responseBytes = std::move(ex_.body);
  return page;
}

// The numbered message of a failed call, with no status code; the report gets the cause when
// one is known.
Text PageCall::Fail(const CallFailure& failure) {
  if (failure.fault && options_.report != nullptr) {
    options_.report->fault = *failure.fault;
    // libcurl's words may quote the proxy's address, password and all.
    options_.report->detail =
        failure.detail.empty() ? WithoutSecrets(errorBuffer_) : failure.detail;
  }
  if (options_.status != nullptr) *options_.status = Message(failure.failure);
  if (options_.statusCode != nullptr) *options_.statusCode = 0;
  return Text();
}

}  // namespace

Text WebRequest(const WebRequestOptions& options) {
  return WebRequestWithBodyLimit(options, kMaxResponseBodyBytes);
}

Text WebRequestWithBodyLimit(const WebRequestOptions& options, std::uint64_t maxBodyBytes) {
  return PageCall(options, maxBodyBytes).Run();
}

}  // namespace quorvel
