// WebRequest when things go wrong, and the proxy and credential rules.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "net/curl_handles.h"
#include "net/web_request.h"
#include "support/loopback_server.h"
#include "support/tls_test_server.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

const std::string kUnset = "<unset>";

struct Call {
  Text cookies = "c=1";
  Text responseCookies = kUnset;
  Text responseHeaders = kUnset;
  Text location = kUnset;
  Text status = kUnset;
  int statusCode = -1;
  Bytes responseBytes = kUnset;
  Text result;
};

Call Request(WebRequestOptions options, std::uint64_t maxBodyBytes = kMaxResponseBodyBytes) {
  Call call;
  options.cookies = &call.cookies;
  options.responseCookies = &call.responseCookies;
  options.responseHeaders = &call.responseHeaders;
  options.location = &call.location;
  options.status = &call.status;
  options.statusCode = &call.statusCode;
  options.responseBytes = &call.responseBytes;
  call.result = WebRequestWithBodyLimit(options, maxBodyBytes);
  return call;
}

// A failure writes only its message and no status code: the other out-parameters keep what they
// held.
void ExpectFailure(const Call& call, std::string_view message, const std::string& what) {
  EXPECT_EQ(call.status, Gbk(message)) << what;
  EXPECT_EQ(call.statusCode, 0) << what;
  EXPECT_EQ(call.result, "") << what;
  EXPECT_EQ(call.cookies, "c=1") << what;
  EXPECT_EQ(call.responseCookies, kUnset) << what;
  EXPECT_EQ(call.responseHeaders, kUnset) << what;
  EXPECT_EQ(call.location, kUnset) << what;
  EXPECT_EQ(call.responseBytes, kUnset) << what;
}

std::unique_ptr<LoopbackServer> Serve(Reply reply) {
  return std::make_unique<LoopbackServer>([reply](const RecordedRequest&) { return reply; });
}

// A listening socket that is never accepted from: connections complete, nothing is read.
class DeafListener {
 public:
  DeafListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "listener set-up failed";
    }
    port_ = ntohs(addr.sin_port);
  }
  ~DeafListener() { ::close(fd_); }
  DeafListener(const DeafListener&) = delete;
  DeafListener& operator=(const DeafListener&) = delete;
  int Port() const { return port_; }
  void Close() { ::shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

std::string LocalUrl(int port, const std::string& path = "/") {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

TEST(WebRequestFaults, UnusableUrls) {
  for (const char* url :
       {"", "example/page", "ftp://127.0.0.1/file", "http://", "http://127.0.0.1:70000/"}) {
    ExpectFailure(Request({.url = url}), "701 解析URL地址失败!", url);
  }
}

TEST(WebRequestFaults, RefusedConnection) {
  int port = 0;
  {
    DeafListener closed;
    port = closed.Port();
  }
  ExpectFailure(Request({.url = LocalUrl(port)}), "711 发送请求失败!", "refused");
}

TEST(WebRequestFaults, UnresolvableName) {
  // A label longer than 63 bytes: the resolver refuses it without asking any name server.
  const std::string host = std::string(70, 'x') + ".invalid";
  ExpectFailure(Request({.url = "http://" + host + "/"}), "711 发送请求失败!", host);
}

TEST(WebRequestFaults, HeaderLineWithoutColon) {
  const auto server = Serve(Reply::Ok("ok"));
  ExpectFailure(
      Request({.url = server->Url(), .headers = "not a header", .normalizeHeaders = false}),
      "710 设置协议头失败!", "no colon");
  EXPECT_EQ(server->RequestCount(), 0u);
}

TEST(WebRequestFaults, SilentServerTimesOut) {
  const auto server = Serve(Reply{.stall = true});
  ExpectFailure(Request({.url = server->Url(), .timeoutSeconds = 1}), "712 服务器未响应!", "stall");
}

TEST(WebRequestFaults, ServerThatNeverReadsTheBodyTimesOutSending) {
  DeafListener deaf;
  const Call call = Request({.url = LocalUrl(deaf.Port()),
                             .method = HttpMethod::Post,
                             .timeoutSeconds = 1,
                             .bodyBytes = Bytes(64u << 20, 'b')});
  ExpectFailure(call, "711 发送请求失败!", "send stall");
}

TEST(WebRequestFaults, ClosedBeforeTheStatusLine) {
  for (const Reply& reply : {Reply{.closeAtOnce = true}, Reply{.bytes = "HTTP/1.1 2"},
                             Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n"}}) {
    const auto server = Serve(reply);
    ExpectFailure(Request({.url = server->Url()}), "712 服务器未响应!", reply.bytes);
  }
}

TEST(WebRequestFaults, ResetInTheBodyDeliversWhatArrivedWithTheStatusText) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n";
  const auto server = Serve(Reply{.bytes = head + std::string(1000, 'a'), .reset = true});
  const Call call = Request({.url = server->Url()});
  // The read failure is noted, then the status text of the readable headers replaces it.
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_EQ(call.statusCode, 200);
  // Bytes queued before the reset stay readable ahead of it.
  EXPECT_EQ(call.responseBytes, std::string(1000, 'a'));
  EXPECT_EQ(call.result, call.responseBytes);
}

TEST(WebRequestFaults, SlowButSteadyReplyIsNotCutOff) {
  // Six pieces 300 ms apart: longer than the one-second time-out in all, never silent that long,
  // and more than kLowSpeedBytes in every second.
  const std::string body(6 * kLowSpeedBytes, 'b');
  const std::string reply = Reply::Ok(body).bytes;
  const auto server =
      Serve(Reply{.bytes = reply, .chunkSize = (reply.size() + 5) / 6, .chunkDelayMs = 300});
  const Call call = Request({.url = server->Url(), .timeoutSeconds = 1});
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_EQ(call.result, body);
}

// A call run on a thread of its own that must end by itself: past `bound` the test cancels it
// (so that a broken limit fails the test instead of hanging it).
struct BoundedCall {
  WebResponse response;
  bool endedByItself = false;
};
BoundedCall RunBounded(WebRequestOptions options, std::chrono::seconds bound) {
  std::stop_source cancel;
  options.stop = cancel.get_token();
  std::future<WebResponse> call = std::async(
      std::launch::async, [options] { return SendWebRequest(HttpMethod::Get, options); });
  BoundedCall out;
  out.endedByItself = call.wait_for(bound) == std::future_status::ready;
  cancel.request_stop();
  out.response = call.get();
  return out;
}

// A peer that never falls silent for the time-out but trickles, or that streams steadily without
// end, still ends the call: fewer than kLowSpeedBytes in a time-out, or kTotalTimeoutFactor
// time-outs in all. The fault is a time-out either way; the body delivered is what came.
TEST(WebRequestFaults, TricklingOrEndlessRepliesEndTheCall) {
  // The pieces pace `bytes` too: the headers of a trickle come in the first two pieces.
  const std::string headers = "HTTP/1.1 200 OK\r\n\r\n";
  const struct {
    const char* what;
    Reply reply;
    int httpStatus;  // the headers were complete, or not
    const char* detail;
  } cases[] = {
      {"16 bytes every 200 ms",
       Reply{.bytes = headers, .chunkSize = 16, .chunkDelayMs = 200, .fill = Reply::kEndless}, 200,
       "too slowly"},
      {"a header line that never ends, a byte every 200 ms",
       Reply{.bytes = "HTTP/1.1 200 OK\r\nX-Slow: ",
             .chunkSize = 1,
             .chunkDelayMs = 200,
             .fill = Reply::kEndless},
       0, ""},  // silent between whole lines, too slow in all: either limit may be seen first
      {"8 KiB a second without end",
       Reply{.bytes = headers, .chunkSize = 4096, .chunkDelayMs = 500, .fill = Reply::kEndless},
       200, "total time limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto server = Serve(c.reply);
    const BoundedCall call =
        RunBounded({.url = server->Url(), .timeoutSeconds = 1}, std::chrono::seconds(60));
    EXPECT_TRUE(call.endedByItself) << "the call had to be cancelled";
    EXPECT_EQ(call.response.report.fault, NetFault::Timeout);
    EXPECT_NE(call.response.report.detail.find(c.detail), std::string::npos)
        << call.response.report.detail;
    EXPECT_EQ(call.response.httpStatus, c.httpStatus);
  }
}

// A stop mid-exchange ends the call as cancelled, whatever the peer does meanwhile.
TEST(WebRequestFaults, AStopEndsTheCallAsCancelled) {
  const auto server =
      Serve(Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", .stall = true});
  std::stop_source stop;
  std::future<WebResponse> call = std::async(std::launch::async, [&] {
    return SendWebRequest(HttpMethod::Get,
                          {.url = server->Url(), .timeoutSeconds = 600, .stop = stop.get_token()});
  });
  ASSERT_TRUE(server->WaitForRequests(1));
  stop.request_stop();
  ASSERT_EQ(call.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const WebResponse response = call.get();
  EXPECT_EQ(response.status, Gbk("712 服务器未响应!"));
  EXPECT_EQ(response.httpStatus, 0);
  EXPECT_EQ(response.report.fault, NetFault::Cancelled);
}

TEST(WebRequestFaults, SelfSignedCertificateIsRefused) {
  test::TlsTestServer server;
  // The server does answer once the certificate check is off, so the refusal is the check's.
  const CurlEasy direct(curl_easy_init());
  curl_easy_setopt(direct.get(), CURLOPT_URL, server.Url().c_str());
  curl_easy_setopt(direct.get(), CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(direct.get(), CURLOPT_NOBODY, 1L);
  ASSERT_EQ(curl_easy_perform(direct.get()), CURLE_OK);
  ASSERT_EQ(server.RequestCount(), 1);

  ExpectFailure(Request({.url = server.Url()}), "711 发送请求失败!", "self-signed");
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST(WebRequestFaults, DeclaredLengthPastTheLimit) {
  const auto server = Serve(
      Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\nabc", .stall = true});
  ExpectFailure(Request({.url = server->Url(), .timeoutSeconds = 5}), "713 读取数据失败!",
                "declared length");
}

TEST(WebRequestFaults, StreamedBodyPastTheLimit) {
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  const auto server = Serve(Reply{.bytes = head + std::string(3u << 20, 'z')});
  ExpectFailure(Request({.url = server->Url()}, 1u << 20), "713 读取数据失败!", "streamed");
  // Right at the limit the body is whole.
  const Call atLimit = Request({.url = server->Url()}, 3u << 20);
  EXPECT_EQ(atLimit.status, "200 OK");
  EXPECT_EQ(atLimit.responseBytes.size(), 3u << 20);
}

TEST(WebRequestFaults, HeadAnnouncingMoreThanTheLimitGivesItsHeaders) {
  // The limit is about bodies received; the answer to HEAD has none, whatever it announces.
  const auto server =
      Serve(Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 3000000\r\nX-Kind: head\r\n\r\n"});
  for (const char* body : {"", "q=1"}) {
    const Call call =
        Request({.url = server->Url(), .method = HttpMethod::Head, .body = body}, 1u << 20);
    EXPECT_EQ(call.status, "200 OK") << body;
    EXPECT_EQ(call.statusCode, 200) << body;
    EXPECT_EQ(call.responseHeaders,
              "HTTP/1.1 200 OK\r\nContent-Length: 3000000\r\nX-Kind: head\r\n\r\n")
        << body;
    EXPECT_EQ(call.responseBytes, "") << body;
    EXPECT_EQ(call.result, "") << body;
  }
  EXPECT_EQ(server->RequestCount(), 2u);
}

// --- proxy and credentials ---

TEST(WebRequestCredentials, BasicOnlyWhenNameAndPasswordAreBothGiven) {
  const struct {
    std::string user, password, authorization;
  } cases[] = {
      {"user", "secret", "Basic dXNlcjpzZWNyZXQ="},
      {"user", "", ""},
      {"", "secret", ""},
  };
  for (const auto& c : cases) {
    const auto server = Serve(Reply::Ok("ok"));
    const Call call = Request({.url = server->Url(), .userName = c.user, .password = c.password});
    EXPECT_EQ(call.status, "200 OK");
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Authorization"), c.authorization) << c.user << c.password;
  }
}

TEST(WebRequestProxy, PlainUrlGoesThroughTheProxyInAbsoluteForm) {
  const auto origin = Serve(Reply::Ok("from origin"));
  const auto proxy = Serve(Reply::Ok("from proxy"));
  const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy->Port());
  const struct {
    std::string user, password, proxyAuthorization;
  } cases[] = {
      {"pu", "pp", "Basic cHU6cHA="},
      {"pu", "", ""},
  };
  for (const auto& c : cases) {
    const Call call = Request({.url = origin->Url("/a?b=1#f"),
                               .proxy = proxyAddress,
                               .proxyUserName = c.user,
                               .proxyPassword = c.password});
    EXPECT_EQ(call.result, "from proxy");
    const RecordedRequest request = proxy->Requests().back();
    EXPECT_EQ(request.requestLine, "GET " + origin->Url("/a?b=1#f") + " HTTP/1.1");
    EXPECT_EQ(request.Header("Proxy-Authorization"), c.proxyAuthorization) << c.user;
    EXPECT_FALSE(request.HasHeader("Proxy-Connection"));
  }
  EXPECT_EQ(origin->RequestCount(), 0u);
}

TEST(WebRequestProxy, HttpsUrlTunnelsThroughTheProxy) {
  const auto proxy = Serve(Reply::Http("403 Forbidden", ""));
  const Call call = Request({.url = "https://127.0.0.1:8443/x",
                             .proxy = "127.0.0.1:" + std::to_string(proxy->Port()),
                             .proxyUserName = "pu",
                             .proxyPassword = "pp"});
  EXPECT_EQ(call.status, Gbk("711 发送请求失败!"));
  EXPECT_EQ(call.statusCode, 0);  // the proxy's answer to CONNECT is no response
  const RecordedRequest request = proxy->Requests().at(0);
  EXPECT_EQ(request.requestLine, "CONNECT 127.0.0.1:8443 HTTP/1.1");
  EXPECT_EQ(request.Header("Proxy-Authorization"), "Basic cHU6cHA=");
}

TEST(WebRequestProxy, ProxyOfAPlainUrlIsNotUsedForAnHttpsRedirect) {
  int closedPort = 0;
  {
    DeafListener closed;
    closedPort = closed.Port();
  }
  const auto proxy = Serve(Reply::Http(
      "302 Found", "", "Location: https://127.0.0.1:" + std::to_string(closedPort) + "/\r\n"));
  const Call call = Request(
      {.url = "http://127.0.0.1:1/start", .proxy = "127.0.0.1:" + std::to_string(proxy->Port())});
  // The https hop went straight to the closed port; a failure after a redirect is the
  // receive step's.
  EXPECT_EQ(call.status, Gbk("712 服务器未响应!"));
  EXPECT_EQ(proxy->RequestCount(), 1u);
}

TEST(WebRequestProxy, AProxyWithoutAPortIsOnPort80) {
  // Port 80 of a loopback address of its own (80 is a privileged port: root or a lowered
  // net.ipv4.ip_unprivileged_port_start is needed).
  std::unique_ptr<LoopbackServer> proxy;
  try {
    proxy = std::make_unique<LoopbackServer>(
        [](const RecordedRequest&) { return Reply::Ok("from proxy"); }, 80, "127.0.0.2");
  } catch (const std::runtime_error& e) {
    GTEST_SKIP() << "port 80 of 127.0.0.2 cannot be had: " << e.what();
  }
  const Call call = Request({.url = "http://quorvel-site.invalid/a?b=1", .proxy = "127.0.0.2"});
  EXPECT_EQ(call.result, "from proxy");
  ASSERT_EQ(proxy->RequestCount(), 1u);
  EXPECT_EQ(proxy->Requests()[0].requestLine, "GET http://quorvel-site.invalid/a?b=1 HTTP/1.1");
}

TEST(WebRequestProxy, UnreachableProxy) {
  int closedPort = 0;
  {
    DeafListener closed;
    closedPort = closed.Port();
  }
  ExpectFailure(
      Request({.url = "http://127.0.0.1:1/", .proxy = "127.0.0.1:" + std::to_string(closedPort)}),
      "711 发送请求失败!", "proxy");
}

// A tunnel the proxy said it opened and then closed: the proxy did not carry the request, whatever
// TLS makes of the closed connection.
TEST(WebRequestProxy, TunnelClosedAfterItsConfirmationIsTheProxys) {
  const auto proxy = Serve({.bytes = "HTTP/1.1 200 Connection established\r\n\r\n"});
  NetReport report;
  const Call call = Request({.url = "https://127.0.0.1:1/x",
                             .proxy = "127.0.0.1:" + std::to_string(proxy->Port()),
                             .report = &report});
  EXPECT_EQ(call.statusCode, 0);
  EXPECT_EQ(report.fault, NetFault::Proxy) << report.detail;
}

// A submission refused for its redirect names where it pointed, without the query that may carry
// the token.
TEST(WebRequestFaults, RefusedRedirectNamesItsTargetWithoutTheQuery) {
  const auto server =
      Serve(Reply::Http("301 Moved Permanently", "",
                        "Location: https://127.0.0.1:1/urls?site=a.com&token=SECRET#f\r\n"));
  NetReport report;
  Request({.url = LocalUrl(server->Port(), "/urls?site=a.com&token=SECRET"),
           .redirects = RedirectRule::Submission,
           .report = &report});
  EXPECT_EQ(report.fault, NetFault::Redirected);
  EXPECT_EQ(report.detail, "301 to https://127.0.0.1:1/urls");
}

}  // namespace
}  // namespace quorvel
