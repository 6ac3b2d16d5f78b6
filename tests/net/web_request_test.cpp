// WebRequest against loopback servers: what goes on the wire and what comes back.
#include "net/web_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/loopback_server.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;
using namespace std::string_literals;

// The lines WebRequest adds by default, in their order on the wire; tests compare whole header
// blocks against them, so a changed value or order shows at once.
const std::string kUa =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
const std::string kAccept = "Accept: text/html, application/xhtml+xml, */*";
const std::string kTail =
    "Accept-Encoding: gbk, GB2312\r\nAccept-Language: zh-cn\r\nCache-Control: no-cache";
// The GET block after Host. kPostDefaults differs only by the form Content-Type, which sits
// between Accept-Language and Cache-Control.
const std::string kDefaults = kUa + "\r\n" + kAccept + "\r\n" + kTail;
const std::string kPostDefaults =
    kUa + "\r\n" + kAccept +
    "\r\nAccept-Encoding: gbk, GB2312\r\nAccept-Language: zh-cn\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\nCache-Control: no-cache";
// A value no call writes, so a field still equal to it was left untouched.
const std::string kUnset = "<unset>";

// Every out-parameter of one call, preset so that "not written" shows.
struct Call {
  // The cookies passed in and read back after the call, so it starts from the caller's argument
  // rather than the marker.
  Text cookies;
  Text responseCookies = kUnset;
  Text responseHeaders = kUnset;
  Text location = kUnset;
  Text status = kUnset;
  // -1 marks an unwritten code; a call that gets no response writes 0.
  int statusCode = -1;
  Bytes responseBytes = kUnset;
  Text result;
};

// Points every out-parameter of options at one fresh Call, so a test sees what WebRequest wrote
// and, through the markers, what it left alone. options is taken by value, so the caller's struct
// is not changed.
Call Request(WebRequestOptions options, const Text& cookies = "") {
  Call call;
  call.cookies = cookies;
  options.cookies = &call.cookies;
  options.responseCookies = &call.responseCookies;
  options.responseHeaders = &call.responseHeaders;
  options.location = &call.location;
  options.status = &call.status;
  options.statusCode = &call.statusCode;
  options.responseBytes = &call.responseBytes;
  call.result = WebRequest(options);
  return call;
}

// A server that answers every request with the same reply; the lambda holds its own copy of reply.
std::unique_ptr<LoopbackServer> Serve(Reply reply) {
  return std::make_unique<LoopbackServer>([reply](const RecordedRequest&) { return reply; });
}

// The Host line the transport writes for a loopback URL, with its CRLF; expected header blocks
// begin with it.
std::string HostLine(const LoopbackServer& server) {
  return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
}

// Expects exactly one request. On none it still returns an empty record, so the test goes on with
// failed expectations instead of reading past the end.
RecordedRequest OnlyRequest(const LoopbackServer& server) {
  const auto requests = server.Requests();
  EXPECT_EQ(requests.size(), 1u);
  return requests.empty() ? RecordedRequest{} : requests.front();
}

// --- the request on the wire ---

TEST(WebRequestWire, DefaultGetSendsTheFiveDefaultLinesAndNothingElse) {
  const auto server = Serve(Reply::Ok("page"));
  const Call call = Request({.url = server->Url("/page")});
  EXPECT_EQ(call.status, "200 OK");
  const RecordedRequest request = OnlyRequest(*server);
  EXPECT_EQ(request.requestLine, "GET /page HTTP/1.1");
  // Host comes first, then exactly the five default lines, with no Connection, Content-Length or
  // Expect line.
  EXPECT_EQ(request.headerBlock, HostLine(*server) + kDefaults);
  EXPECT_EQ(request.body, "");
}

TEST(WebRequestWire, PostSendsTheFormTypeAndTheBody) {
  const auto server = Serve(Reply::Ok("ok"));
  Request(
      {.url = server->Url("/api?k=1"), .method = HttpMethod::Post, .body = "http://site/a.html"});
  const RecordedRequest request = OnlyRequest(*server);
  EXPECT_EQ(request.requestLine, "POST /api?k=1 HTTP/1.1");
  // Content-Length 18 is the length of the body string, and it comes last, after the POST
  // defaults.
  EXPECT_EQ(request.headerBlock, HostLine(*server) + kPostDefaults + "\r\nContent-Length: 18");
  EXPECT_EQ(request.body, "http://site/a.html");
}

TEST(WebRequestWire, HeaderBlockCases) {
  const struct {
    std::string headers, cookies;
    bool addDefaults, normalize;
    std::string expected;  // the lines after Host
  } cases[] = {
      {"accept: text/plain", "", true, true, "Accept: text/plain\r\n" + kUa + "\r\n" + kTail},
      {"Accept:text/plain", "", true, true, "Accept:text/plain\r\n" + kDefaults},
      {"Connection: keep-alive", "", true, true, kDefaults},
      {"Connection: close", "", true, true, "Connection: close\r\n" + kDefaults},
      {"Connection: Keep-Alive", "", true, true, "Connection: Keep-Alive\r\n" + kDefaults},
      {"", "a=1; b=2", true, true, kDefaults + "\r\nCookie: a=1; b=2"},
      {"", "Cookie: a=1", true, true, kDefaults + "\r\nCookie: a=1"},
      {"Cookie: x=1", "a=1", true, true, "Cookie: x=1\r\n" + kDefaults},
      {"x-a: 1\r\nX-Empty:", "c=1", false, false, "x-a: 1\r\nX-Empty:\r\nCookie: c=1"},
      // Lines libcurl would add itself are not added when the block lacks them.
      {"X-Only: 1", "", false, true, "X-Only: 1"},
      // A Host line of the block takes the place of the transport's own.
      {"Expect: 100-continue\r\nHost: other", "", false, true,
       "Host: other\r\nExpect: 100-continue"},
  };
  // Rows show how the block is merged with the defaults. A given accept line with a blank after
  // the colon is written as Accept and takes the default's place, but Accept:text/plain leaves the
  // default Accept in. Connection: keep-alive in lower case is dropped, while Keep-Alive and close
  // stay. A bare cookie string and one that starts with Cookie: both become one Cookie line after
  // the defaults. A Cookie line in the block wins over the cookies argument. With neither defaults
  // nor normalizing, the block passes as written.
  for (const auto& c : cases) {
    const auto server = Serve(Reply::Ok("ok"));
    Request({.url = server->Url("/"),
             .headers = c.headers,
             .addDefaultHeaders = c.addDefaults,
             .normalizeHeaders = c.normalize},
            c.cookies);
    const RecordedRequest request = OnlyRequest(*server);
    // When the block brings its own Host line, the transport adds none, so the expected block
    // starts without HostLine.
    const std::string host = c.headers.find("Host:") == std::string::npos ? HostLine(*server) : "";
    EXPECT_EQ(request.headerBlock, host + c.expected) << c.headers << " / " << c.cookies;
  }
}

TEST(WebRequestWire, VerbAndBody) {
  const struct {
    HttpMethod method;
    std::string body, requestLine, contentLength;
  } cases[] = {
      {HttpMethod::Get, "", "GET / HTTP/1.1", ""},
      {HttpMethod::Get, "q=1", "GET / HTTP/1.1", "3"},  // the body goes out whatever the verb
      {HttpMethod::Head, "", "HEAD / HTTP/1.1", ""},
      {HttpMethod::Head, "q=1", "HEAD / HTTP/1.1", "3"},
      {HttpMethod::Put, "data", "PUT / HTTP/1.1", "4"},
      {HttpMethod::Put, "", "PUT / HTTP/1.1", "0"},
      {HttpMethod::Post, "", "POST / HTTP/1.1", "0"},
      {HttpMethod::Options, "", "OPTIONS / HTTP/1.1", ""},
      {HttpMethod::Delete, "id=7", "DELETE / HTTP/1.1", "4"},
      {HttpMethod::Trace, "", "TRACE / HTTP/1.1", ""},
      // A value cast from a number outside the table goes as GET.
      {static_cast<HttpMethod>(8), "", "GET / HTTP/1.1", ""},
      {static_cast<HttpMethod>(-1), "", "GET / HTTP/1.1", ""},
  };
  // The verb sets only the request line. A body goes out with any verb, with its Content-Length.
  // PUT and POST send Content-Length 0 when empty, the others send none. Enum values outside the
  // table fall back to GET.
  for (const auto& c : cases) {
    const auto server = Serve(Reply::Ok("body"));
    const Call call = Request({.url = server->Url("/"), .method = c.method, .body = c.body});
    const RecordedRequest request = OnlyRequest(*server);
    EXPECT_EQ(request.requestLine, c.requestLine) << c.requestLine;
    EXPECT_EQ(request.body, c.body) << c.requestLine;
    EXPECT_EQ(request.Header("Content-Length"), c.contentLength) << c.requestLine;
    // Content-Type may appear only on a POST.
    EXPECT_FALSE(request.HasHeader("Content-Type") && c.method != HttpMethod::Post)
        << c.requestLine;
    EXPECT_EQ(call.status, "200 OK") << c.requestLine;
    // A HEAD response carries no body on the wire, so responseBytes stays empty though the reply
    // has one.
    EXPECT_EQ(call.responseBytes, c.method == HttpMethod::Head ? "" : "body") << c.requestLine;
  }
}

TEST(WebRequestWire, SendWebRequestSendsItsOwnMethod) {
  const struct {
    HttpMethod method;
    std::string verb;
  } cases[] = {
      {HttpMethod::Get, "GET"},         {HttpMethod::Post, "POST"},
      {HttpMethod::Head, "HEAD"},       {HttpMethod::Put, "PUT"},
      {HttpMethod::Options, "OPTIONS"}, {HttpMethod::Delete, "DELETE"},
      {HttpMethod::Trace, "TRACE"},
  };
  // Two servers get the same request, once from SendWebRequest and once from WebRequest, so the
  // two header blocks can be compared line for line.
  for (const auto& c : cases) {
    const auto named = Serve(Reply::Ok("body"));
    const auto direct = Serve(Reply::Ok("body"));
    // The options' own method is not the one sent.
    const WebResponse response = SendWebRequest(
        c.method, {.url = named->Url("/p"), .method = static_cast<HttpMethod>(99), .body = "q=1"});
    Request({.url = direct->Url("/p"), .method = c.method, .body = "q=1"});
    const RecordedRequest sent = OnlyRequest(*named);
    EXPECT_EQ(sent.requestLine, c.verb + " /p HTTP/1.1") << c.verb;
    // The Host lines differ only by port, so each is cut off before the comparison.
    EXPECT_EQ(sent.headerBlock.substr(HostLine(*named).size()),
              OnlyRequest(*direct).headerBlock.substr(HostLine(*direct).size()))
        << c.verb;
    EXPECT_EQ(sent.body, "q=1") << c.verb;
    EXPECT_EQ(response.status, "200 OK") << c.verb;
    EXPECT_EQ(response.httpStatus, 200) << c.verb;
  }
}

// bodyBytes takes precedence over body. The zero byte inside it shows the body is sent by length,
// not as a C string.
TEST(WebRequestWire, BodyBytesGoBeforeBody) {
  const auto server = Serve(Reply::Ok("ok"));
  Request({.url = server->Url("/"),
           .method = HttpMethod::Post,
           .body = "text",
           .bodyBytes = "by\0tes"s});
  EXPECT_EQ(OnlyRequest(*server).body, "by\0tes"s);
}

TEST(WebRequestWire, LargeBodyGoesOutWithoutExpect) {
  const auto server = Serve(Reply::Ok("ok"));
  // 2u << 20 is 2,097,152 bytes; even a body this large goes out with the first request and no
  // Expect line.
  const std::string link(2u << 20, 'l');
  const Call call = Request({.url = server->Url("/"), .method = HttpMethod::Post, .body = link});
  EXPECT_EQ(call.status, "200 OK");
  const RecordedRequest request = OnlyRequest(*server);
  EXPECT_FALSE(request.HasHeader("Expect"));
  EXPECT_EQ(request.body, link);
}

TEST(WebRequestWire, ObjectNames) {
  const struct {
    std::string path, target;
  } cases[] = {
      {"", "/"},          {"/a/b?x=1#f", "/a/b?x=1#f"},
      {"?x=1", "/"},      {"/a/../b/./c", "/a/../b/./c"},
      {"/a b", "/a%20b"},
  };
  for (const auto& c : cases) {
    const auto server = Serve(Reply::Ok("ok"));
    // The URL is built by hand so that an empty path or a bare query can be tried. A missing path
    // and one starting with ? are both sent as /. Query and fragment are kept, dot segments are
    // left alone, and a space becomes %20.
    const std::string url = "http://127.0.0.1:" + std::to_string(server->Port()) + c.path;
    Request({.url = url});
    EXPECT_EQ(OnlyRequest(*server).target, c.target) << c.path;
  }
}

// --- the response ---

TEST(WebRequestResponse, OkGivesStatusHeadersBodyAndText) {
  const auto server = Serve(Reply::Ok("<p>hi</p>", "X-A: 1\r\n"));
  const Call call = Request({.url = server->Url("/")});
  EXPECT_EQ(call.status, "200 OK");
  // The raw header block of the response: status line first, every line in wire order, ending with
  // the empty line.
  EXPECT_EQ(call.responseHeaders,
            "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\nX-A: 1\r\n\r\n");
  EXPECT_EQ(call.responseBytes, "<p>hi</p>");
  EXPECT_EQ(call.result, "<p>hi</p>");
  // A response without Set-Cookie writes an empty string rather than leaving the marker.
  EXPECT_EQ(call.responseCookies, "");
  EXPECT_EQ(call.location, kUnset);  // no Location line: unchanged
}

TEST(WebRequestResponse, TheResponseValueHoldsWhatTheOutParametersGet) {
  const auto server = Serve(Reply::Ok("<p>hi</p>", "Set-Cookie: a=1\r\nLocation: /next\r\n"));
  Text cookies = "b=2";
  // status is null here, yet the returned value still carries the status, so out-parameters may be
  // null.
  const WebResponse response = SendWebRequest(
      HttpMethod::Get, {.url = server->Url("/"), .cookies = &cookies, .status = nullptr});
  // The same request through Request, to compare the returned struct with what the out-parameters
  // receive.
  const Call call = Request({.url = server->Url("/")}, "b=2");
  EXPECT_EQ(response.page, "<p>hi</p>");
  EXPECT_EQ(response.status, "200 OK");
  EXPECT_EQ(response.headers, call.responseHeaders);
  EXPECT_EQ(response.cookies, call.responseCookies);
  EXPECT_EQ(response.cookies, "a=1; b=2");  // merged with the ones sent
  EXPECT_EQ(response.location, "/next");
  EXPECT_EQ(response.body, "<p>hi</p>");
  EXPECT_EQ(cookies, call.cookies);

  EXPECT_EQ(response.httpStatus, 200);
  EXPECT_EQ(response.report.fault, NetFault::None);

  // A refused connection: no response, so no status code, and the fault says why.
  const WebResponse failed = SendWebRequest(HttpMethod::Post, {.url = "http://127.0.0.1:1/"});
  // Port 1 on loopback refuses, so the status is the numbered failure text rather than a server's.
  // httpStatus stays 0 and the fault names the connect step.
  EXPECT_EQ(failed.status, Gbk("711 发送请求失败!"));
  EXPECT_EQ(failed.httpStatus, 0);
  EXPECT_EQ(failed.report.fault, NetFault::Connect);
  EXPECT_EQ(failed.page, "");
  EXPECT_EQ(failed.headers, "");
  EXPECT_EQ(failed.body, "");
}

TEST(WebRequestResponse, StatusTexts) {
  const struct {
    Reply reply;
    std::string status;
    int code;
    std::string body;
  } cases[] = {
      {Reply{.bytes = "HTTP/1.1 204\r\nConnection: close\r\n\r\n"}, "204", 204, ""},
      {Reply::Http("404 Not Found", "missing"), "404 Not Found", 404, "missing"},
      {Reply::Http("500 Internal Server Error", "oops"), "500 Internal Server Error", 500, "oops"},
      {Reply{.bytes = "HTTP/1.0 200 OK\r\n\r\nuntil close"}, "200 OK", 200, "until close"},
      {Reply{.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                      "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"},
       "200 OK", 200, "abcde"},
      // Compression is neither asked for nor undone.
      {Reply::Ok("not gzip", "Content-Encoding: gzip\r\n"), "200 OK", 200, "not gzip"},
      // An interim response is not the final one.
      {Reply{.bytes = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n"
                      "Connection: close\r\n\r\nx"},
       "201 Created", 201, "x"},
      // A status text that begins as the numbered failure messages do is still a response.
      {Reply::Http("799 Custom", "own"), "799 Custom", 799, "own"},
  };
  // Rows show the status text is the status line after the version, just the code when no reason
  // is given. An HTTP/1.0 body is read until close and a chunked body is joined. A gzip-labelled
  // body is kept as sent. A 100 Continue is skipped for the 201 that follows.
  for (const auto& c : cases) {
    const auto server = Serve(c.reply);
    const Call call = Request({.url = server->Url("/")});
    EXPECT_EQ(call.status, c.status) << c.reply.bytes;
    EXPECT_EQ(call.statusCode, c.code) << c.reply.bytes;
    EXPECT_EQ(call.responseBytes, c.body) << c.reply.bytes;
    // Every row, HTTP/1.0 included, keeps the status line at the head of the raw headers.
    EXPECT_TRUE(call.responseHeaders.starts_with("HTTP/1.")) << call.responseHeaders;
  }
}

TEST(WebRequestResponse, HeadReturnsHeadersWithoutBody) {
  const auto server = Serve(Reply::Ok("never read", "Set-Cookie: s=1\r\n"));
  // The body given with HEAD goes out, nothing is read back, and the Set-Cookie header still fills
  // responseCookies.
  const Call call = Request({.url = server->Url("/"), .method = HttpMethod::Head, .body = "q"});
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_EQ(call.responseCookies, "s=1");
  EXPECT_EQ(call.responseBytes, "");
  EXPECT_EQ(call.result, "");
}

TEST(WebRequestResponse, ZeroByteEndsTheTextButNotTheBytes) {
  const auto server = Serve(Reply::Ok("ab\0cd"s));
  const Call call = Request({.url = server->Url("/")});
  // The text result stops at the first zero byte, so "ab\0cd" gives "ab", while responseBytes
  // keeps all five bytes.
  EXPECT_EQ(call.result, "ab");
  EXPECT_EQ(call.responseBytes, "ab\0cd"s);
}

TEST(WebRequestResponse, LocationIsTheLastLocationLineWithItsBlank) {
  // Location names match regardless of case and the last line wins, giving /c. A value is taken
  // only after a colon and a blank, so a lone Location:/b leaves location at the marker.
  const auto server = Serve(Reply::Ok("", "location: /a\r\nLocation:/b\r\nLOCATION: /c\r\n"));
  EXPECT_EQ(Request({.url = server->Url("/")}).location, "/c");
  const auto noBlank = Serve(Reply::Ok("", "Location:/b\r\n"));
  EXPECT_EQ(Request({.url = noBlank->Url("/")}).location, kUnset);
}

TEST(WebRequestResponse, CookiesAndTheMerge) {
  const struct {
    std::string cookies;
    bool merge;
    std::string responseCookies, cookiesAfter;
  } cases[] = {
      {"", true, "a=1; b=2", ""},
      {"b=1; c=3", true, "a=1; b=2; c=3", "a=1; b=2; c=3"},
      {"b=1; c=3", false, "a=1; b=2", "b=1; c=3"},
  };
  // Set-Cookie lines give name=value only, with Path dropped, joined by "; ". With merge on, the
  // sent cookies join those of the response, which lead, and a name in the response replaces the
  // sent value (b=1 becomes b=2). The joined string is written back to cookies. Empty sent cookies
  // stay empty, and with merge off cookies keeps what was sent.
  for (const auto& c : cases) {
    const auto server = Serve(Reply::Ok("", "Set-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n"));
    const Call call = Request({.url = server->Url("/"), .mergeCookies = c.merge}, c.cookies);
    EXPECT_EQ(call.responseCookies, c.responseCookies) << c.cookies << " " << c.merge;
    EXPECT_EQ(call.cookies, c.cookiesAfter) << c.cookies << " " << c.merge;
  }
}

TEST(WebRequestResponse, CharsetPages) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
  const std::string gbkOnly = Gbk("囧");                // in GBK, not in GB2312
  const std::string head = "<meta http-equiv='Content-Type' content='text/html; charset=";
  const struct {
    std::string body, expected;
  } cases[] = {
      {head + "utf-8'>" + utf8, Gbk(head + "utf-8'>中文")},
      {std::string(1024, ' ') + "<meta charset=utf-8>" + utf8,
       std::string(1024, ' ') + "<meta charset=utf-8>" + utf8},
      {"<meta charset=gbk>" + gbkOnly, "<meta charset=gbk>" + gbkOnly},
      {"<meta charset='GB2312'>" + gbkOnly, "<meta charset='GB2312'>" + gbkOnly},
      {"<meta charset=unheard-of>" + utf8, "<meta charset=unheard-of>" + utf8},
  };
  // A page whose meta tag names utf-8 comes back converted to GBK. A tag behind 1024 leading
  // spaces is not acted on. gbk, GB2312 and an unknown charset leave the text as the bytes came.
  // The GB2312 row uses a character outside GB2312 to show no conversion is tried. responseBytes
  // keeps the raw page in every row.
  for (const auto& c : cases) {
    const auto server = Serve(Reply::Ok(c.body));
    const Call call = Request({.url = server->Url("/")});
    EXPECT_EQ(call.result, c.expected) << c.body.substr(0, 60);
    EXPECT_EQ(call.responseBytes, c.body);
  }
}

// --- redirects ---

// Answers "/hop/N" with a redirect to "/hop/N+1" until `last`, which gets "200 OK".
std::unique_ptr<LoopbackServer> Chain(int last, std::string status = "302 Found") {
  return std::make_unique<LoopbackServer>([last, status](const RecordedRequest& r) {
    // substr(5) skips "/hop/", so n is the hop number; Chain(k) needs k redirects before the 200,
    // as "/hop/0" to "/hop/k".
    const int n = std::stoi(r.target.substr(5));
    if (n >= last) return Reply::Ok("end " + std::to_string(n));
    return Reply::Http(status, "moved", "Location: /hop/" + std::to_string(n + 1) + "\r\n");
  });
}

TEST(WebRequestRedirect, NoRedirectDeliversTheRedirectItself) {
  const auto server = Chain(1);
  // With noRedirect the 302 itself is delivered with its Location and body, and the server sees
  // one request.
  const Call call = Request({.url = server->Url("/hop/0"), .noRedirect = true});
  EXPECT_EQ(call.status, "302 Found");
  EXPECT_EQ(call.statusCode, 302);
  EXPECT_EQ(call.location, "/hop/1");
  EXPECT_EQ(call.result, "moved");
  EXPECT_EQ(server->RequestCount(), 1u);
}

TEST(WebRequestRedirect, FollowedRedirectDeliversTheLastHop) {
  const auto server = Chain(1);
  const Call call = Request({.url = server->Url("/hop/0")});
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_EQ(call.statusCode, 200);  // the last hop's, not the redirect's
  EXPECT_EQ(call.result, "end 1");
  // The final 200 has no Location line, so location stays unwritten though the 302 carried one.
  EXPECT_EQ(call.location, kUnset);
  EXPECT_TRUE(call.responseHeaders.starts_with("HTTP/1.1 200 OK\r\n")) << call.responseHeaders;
  const auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The block goes out again on the next hop.
  EXPECT_EQ(requests[1].headerBlock, HostLine(*server) + kDefaults);
}

TEST(WebRequestRedirect, TenHopsAreFollowedTheEleventhFails) {
  const auto ten = Chain(10);
  // Chain(10) needs ten redirects and ends at "end 10". Chain(11) needs an eleventh, which fails
  // after eleven requests, and no response reaches the out-parameters.
  EXPECT_EQ(Request({.url = ten->Url("/hop/0")}).result, "end 10");
  const auto eleven = Chain(11);
  const Call call = Request({.url = eleven->Url("/hop/0")});
  EXPECT_EQ(call.status, Gbk("712 服务器未响应!"));
  EXPECT_EQ(call.statusCode, 0);  // responses came, but none is delivered
  EXPECT_EQ(call.result, "");
  EXPECT_EQ(call.responseHeaders, kUnset);
  EXPECT_EQ(eleven->RequestCount(), 11u);
}

TEST(WebRequestRedirect, LoopFails) {
  // A Location pointing back at the same URL repeats until the redirect limit, then fails like too
  // many hops.
  const auto server = Serve(Reply::Http("301 Moved Permanently", "", "Location: /\r\n"));
  EXPECT_EQ(Request({.url = server->Url("/")}).status, Gbk("712 服务器未响应!"));
}

TEST(WebRequestRedirect, OnlyHttpAndHttpsTargets) {
  // An ftp Location makes the planner fail, so the call ends with the failure text rather than
  // delivering the 302.
  const auto server = Serve(Reply::Http("302 Found", "", "Location: ftp://127.0.0.1/x\r\n"));
  EXPECT_EQ(Request({.url = server->Url("/")}).status, Gbk("712 服务器未响应!"));
}

TEST(WebRequestRedirect, PostBecomesGetOn302AndStaysPostOn307) {
  const struct {
    std::string status, verb, body;
  } cases[] = {{"302 Found", "GET", ""}, {"307 Temporary Redirect", "POST", "link"}};
  for (const auto& c : cases) {
    // A 302 turns the POST into a GET and drops the body; a 307 repeats the POST with its body.
    const auto server = Chain(1, c.status);
    Request({.url = server->Url("/hop/0"), .method = HttpMethod::Post, .body = "link"});
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u) << c.status;
    EXPECT_EQ(requests[1].method, c.verb) << c.status;
    EXPECT_EQ(requests[1].body, c.body) << c.status;
  }
}

TEST(WebRequestRedirect, CredentialsAndCookiesStayWithTheFirstOrigin) {
  const auto other = Serve(Reply::Ok("other"));
  // X-Keep is neither origin-bound nor a body line, so it must reach every hop.
  const std::string credentials =
      "Authorization: Bearer t0k\r\nProxy-Authorization: Basic cHU6cHA=\r\nX-Keep: 1";
  const struct {
    std::string what, status;
    bool sameHostAndPort;  // else another port (or, with `localhost`, another host)
    bool localhost;
    HttpMethod method;
    std::string headers, cookies;
    std::string verb, body;  // of the request that followed
  } cases[] = {
      {"307, another port", "307 Temporary Redirect", false, false, HttpMethod::Post, credentials,
       "sid=1", "POST", "link"},
      {"307, another port, cookie line of the block", "307 Temporary Redirect", false, false,
       HttpMethod::Post, credentials + "\r\nCookie: sid=1", "", "POST", "link"},
      {"307, another host", "307 Temporary Redirect", false, true, HttpMethod::Post, credentials,
       "sid=1", "POST", "link"},
      {"302, another port", "302 Found", false, false, HttpMethod::Post, credentials, "sid=1",
       "GET", ""},
      {"303, another port", "303 See Other", false, false, HttpMethod::Put, credentials, "sid=1",
       "GET", ""},
      {"307, same origin", "307 Temporary Redirect", true, false, HttpMethod::Post, credentials,
       "sid=1", "POST", "link"},
  };
  for (const auto& c : cases) {
    // The port is known only once the server runs, so the handler reads it through a shared
    // pointer set right after construction.
    std::shared_ptr<int> selfPort = std::make_shared<int>(0);
    const auto first =
        std::make_unique<LoopbackServer>([&c, &other, selfPort](const RecordedRequest& r) {
          // Any target but /start answers 200, so a same-origin redirect to /same ends the call
          // there.
          if (r.target != "/start") return Reply::Ok("same");
          const std::string location =
              c.sameHostAndPort ? "/same"
              : c.localhost     ? "http://localhost:" + std::to_string(*selfPort) + "/next"
                                : other->Url("/next");
          return Reply::Http(c.status, "", "Location: " + location + "\r\n");
        });
    *selfPort = first->Port();
    // other serves every row, so the count before the call finds this row's request.
    const std::size_t before = other->RequestCount();
    const Call call = Request(
        {.url = first->Url("/start"), .method = c.method, .body = "link", .headers = c.headers},
        c.cookies);
    EXPECT_EQ(call.status, "200 OK") << c.what;
    const RecordedRequest start = first->Requests().at(0);
    EXPECT_EQ(start.Header("Authorization"), "Bearer t0k") << c.what;
    EXPECT_EQ(start.Header("Cookie"), "sid=1") << c.what;
    // With localhost the next hop reaches the first server again, but under another host name, so
    // it is still a different origin.
    const RecordedRequest next =
        c.sameHostAndPort || c.localhost ? first->Requests().at(1) : other->Requests().at(before);
    EXPECT_EQ(next.method, c.verb) << c.what;
    EXPECT_EQ(next.body, c.body) << c.what;
    EXPECT_EQ(next.Header("X-Keep"), "1") << c.what;
    // Content-Type follows the verb: kept for a repeated POST, dropped with the body when the
    // redirect turns the request into a GET.
    EXPECT_EQ(next.HasHeader("Content-Type"), c.verb == "POST") << c.what;
    EXPECT_EQ(next.HasHeader("Content-Length"), !c.body.empty()) << c.what;
    // Authorization, Proxy-Authorization and Cookie, whether from the block or the cookies
    // argument, reach only the origin the call began with.
    const bool kept = c.sameHostAndPort;
    EXPECT_EQ(next.HasHeader("Authorization"), kept) << c.what;
    EXPECT_EQ(next.HasHeader("Proxy-Authorization"), kept) << c.what;
    EXPECT_EQ(next.HasHeader("Cookie"), kept) << c.what;
  }
}

TEST(WebRequestRedirect, CredentialsDoNotComeBackWithARedirectToTheFirstOrigin) {
  std::shared_ptr<int> firstPort = std::make_shared<int>(0);
  // other answers every request with a 307 back to /back on the first server, whose port it reads
  // through firstPort.
  const auto other = std::make_unique<LoopbackServer>([firstPort](const RecordedRequest&) {
    return Reply::Http("307 Temporary Redirect", "",
                       "Location: http://127.0.0.1:" + std::to_string(*firstPort) + "/back\r\n");
  });
  // Once dropped at another origin, credentials stay dropped on the hop back to the first origin.
  // userName and password add no Authorization line there either.
  const auto first = std::make_unique<LoopbackServer>([&other](const RecordedRequest& r) {
    if (r.target == "/back") return Reply::Ok("back");
    return Reply::Http("307 Temporary Redirect", "", "Location: " + other->Url("/") + "\r\n");
  });
  *firstPort = first->Port();
  const Call call = Request({.url = first->Url("/start"),
                             .headers = "Authorization: Bearer t0k",
                             .userName = "user",
                             .password = "secret"});
  EXPECT_EQ(call.result, "back");
  const auto requests = first->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Authorization"), "Bearer t0k");
  EXPECT_FALSE(requests[1].HasHeader("Authorization"));
  EXPECT_FALSE(other->Requests().at(0).HasHeader("Authorization"));
}

TEST(WebRequestRedirect, CookiesOfARedirectReachTheTargetOnlyWhenCookiesAreGiven) {
  const auto server = std::make_unique<LoopbackServer>([](const RecordedRequest& r) {
    if (r.target == "/start") {
      return Reply::Http("302 Found", "", "Set-Cookie: r=2; Path=/\r\nLocation: /target\r\n");
    }
    return Reply::Ok("target");
  });
  // With no caller cookies, the cookie set by the 302 does not reach /target. With cookies given,
  // r=2 from the redirect goes ahead of a=1.
  Request({.url = server->Url("/start")});
  Request({.url = server->Url("/start")}, "a=1");
  const auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_FALSE(requests[1].HasHeader("Cookie"));
  EXPECT_EQ(requests[2].Header("Cookie"), "a=1");
  // One Cookie line: the jar's cookie joins the caller's.
  EXPECT_EQ(requests[3].Header("Cookie"), "r=2; a=1");
  // find equal to rfind means the block holds a single Cookie line.
  EXPECT_EQ(requests[3].headerBlock.find("Cookie"), requests[3].headerBlock.rfind("Cookie"));
}

}  // namespace
}  // namespace quorvel
