/*
 * Tests InetRequest in two layers: first its pure steps (verb mapping, agent extraction,
 * header-block assembly, request flags, proxy access settings and the response-header buffer),
 * then whole exchanges against LoopbackServer instances that record each request. The step tables
 * fix the exact strings the request builds, so the wire tests can compare what a server saw with
 * the text handed back through the request's pointer fields. The wire tests cover how each method
 * sends its body, cookies sent and received, redirects, failed sends, size and time bounds, and
 * proxies. Fields such as headers, responseHeaders, cookies and bodyBytes are rewritten by the
 * call.
 */
#include "net/inet_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback_server.h"
#include "support/scoped_environment.h"

namespace quorvel {
namespace {

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

// --- The request's steps as tables.

TEST(InetRequestStepsTest, MethodsOutsideTheTableAreGet) {
  // Enum values above and below the known range both fall back to GET.
  EXPECT_EQ(HttpVerb(static_cast<HttpMethod>(9)), "GET");
  EXPECT_EQ(HttpVerb(static_cast<HttpMethod>(-1)), "GET");
  // SentMethod folds only unknown values into Get, and keeps a known method such as Trace as it
  // is.
  EXPECT_EQ(SentMethod(static_cast<HttpMethod>(99)), HttpMethod::Get);
  EXPECT_EQ(SentMethod(HttpMethod::Trace), HttpMethod::Trace);
  EXPECT_EQ(HttpVerb(HttpMethod::Post), "POST");
  EXPECT_EQ(HttpVerb(HttpMethod::Head), "HEAD");
  EXPECT_EQ(HttpVerb(HttpMethod::Connect), "CONNECT");
}

TEST(InetRequestStepsTest, Agent) {
  struct Case {
    const char* headers;
    std::string_view agent;
  };
  for (const Case& c :
       {Case{"User-Agent: Bot/1", "Bot/1"}, Case{"user-agent: Bot/1", "Bot/1"},
        Case{"Accept: */*\r\nuser-agent: Bot/1", "Bot/1"},
        Case{"User-Agent:   Bot/1  \r\nAccept: x", "Bot/1"}, Case{"User-Agent:", ""},
        Case{"", kInetDefaultAgent}, Case{"Accept: */*", kInetDefaultAgent}}) {
    // The User-Agent line is found on any line and in any case, and its value is trimmed;
    // "User-Agent:" gives an empty agent, while kInetDefaultAgent is used only when no such line
    // exists.
    EXPECT_EQ(InetAgent(c.headers), c.agent) << c.headers;
  }
}

TEST(InetRequestStepsTest, HeaderBlock) {
  struct Case {
    const char* headers;
    HttpMethod method;
    const char* cookies;
    bool defaults;
    bool normalize;
    const char* block;
  };
  // Example, first row: empty headers, POST and defaults on give Accept, Referer (the second
  // argument "U"), Accept-Language and then Content-Type, in that order. When the caller already
  // has Referer (second row), no Referer is added. With an empty block the cookie line still gets
  // a leading CRLF, and a cookie string that already starts with "Cookie: " is not prefixed twice.
  const Case cases[] = {
      {"", HttpMethod::Post, "", true, true,
       "Accept: */*\r\nReferer: U\r\nAccept-Language: zh-cn\r\n"
       "Content-Type: application/x-www-form-urlencoded"},
      // The usage hit.
      {"Referer:http://site", HttpMethod::Get, "", true, true,
       "Referer:http://site\r\nAccept: */*\r\nAccept-Language: zh-cn"},
      {"", HttpMethod::Get, "a=1", false, true, "\r\nCookie: a=1"},
      {"", HttpMethod::Get, "Cookie: a=1", false, true, "\r\nCookie: a=1"},
      {"X-A: 1", HttpMethod::Get, "a=1; b=2", true, true,
       "X-A: 1\r\nAccept: */*\r\nReferer: U\r\nAccept-Language: zh-cn\r\nCookie: a=1; b=2"},
      // «referer:» inside a value counts as a Referer header.
      {"X-Note: see referer: there", HttpMethod::Get, "", true, true,
       "X-Note: see referer: there\r\nAccept: */*\r\nAccept-Language: zh-cn"},
      // The names are found anywhere, in any case; normalising capitalises the names only.
      {"accept-language: en\r\naccept: text/html\r\ncontent-type: a/b", HttpMethod::Post, "", true,
       true, "Accept-Language: en\r\nAccept: text/html\r\nContent-Type: a/b\r\nReferer: U"},
      {"accept: x\r\nno colon line", HttpMethod::Get, "", false, false,
       "accept: x\r\nno colon line"},
      {"accept: x\r\nno colon line", HttpMethod::Get, "", false, true, "Accept: x"},
      // A method outside the table is a GET: no Content-Type.
      {"", static_cast<HttpMethod>(9), "", true, true,
       "Accept: */*\r\nReferer: U\r\nAccept-Language: zh-cn"},
  };
  for (const Case& c : cases) {
    // The arguments are, in order: headers, referer, method, cookies, add defaults, normalise.
    EXPECT_EQ(InetHeaderBlock(c.headers, "U", c.method, c.cookies, c.defaults, c.normalize),
              c.block)
        << c.headers;
  }
}

TEST(InetRequestStepsTest, FlagsAndAccess) {
  // The usage hit: RELOAD, NEED_FILE, IGNORE_REDIRECT_TO_HTTPS.
  EXPECT_EQ(InetRequestFlags(false, false, false), 0x80004010u);
  EXPECT_EQ(InetRequestFlags(true, true, true), 0x80A80010u);
  // With only the second switch on, the result is 0x80000 more than the all-false word.
  EXPECT_EQ(InetRequestFlags(false, true, false), 0x80084010u);
  EXPECT_TRUE(InetIsSecure("HTTPS://x"));
  EXPECT_FALSE(InetIsSecure("http://x"));
  EXPECT_FALSE(InetIsSecure("x/https://"));

  // No proxy name means direct access, with no proxy name and no bypass list.
  const InetAccess direct = InetAccessFor(false, "");
  EXPECT_EQ(direct.accessType, kInetOpenTypeDirect);
  EXPECT_EQ(direct.proxyName, "");
  EXPECT_FALSE(direct.hasBypass);
  // When the first argument is false, a proxy name gets the "http=" prefix and a bypass list; when
  // it is true (287), the name is passed on unchanged.
  const InetAccess plain = InetAccessFor(false, "proxyhost:8080");
  EXPECT_EQ(plain.accessType, kInetOpenTypeProxy);
  EXPECT_EQ(plain.proxyName, "http=proxyhost:8080");
  EXPECT_TRUE(plain.hasBypass);
  EXPECT_EQ(InetAccessFor(true, "proxyhost:8080").proxyName, "proxyhost:8080");
}

TEST(InetRequestStepsTest, ResponseHeaderBuffer) {
  const Text fits(4999, 'h');
  const Text tooLong(5000, 'h');  // needs 5001 bytes with its terminator
  EXPECT_EQ(InetResponseHeaderText(&fits), fits);
  // An overflow is not truncated: the whole 5000-byte buffer comes back as spaces, the same result
  // as having no headers at all.
  EXPECT_EQ(InetResponseHeaderText(&tooLong), Text(5000, ' '));
  EXPECT_EQ(InetResponseHeaderText(nullptr), Text(5000, ' '));
}

// --- Over the wire.

Reply WithCookies(std::string_view body, const std::string& moreHeaders = "") {
  // Two Set-Cookie lines, one carrying attributes; only name=value pairs are expected to be
  // collected, as in "a=1; b=2".
  return Reply::Ok(body, "Set-Cookie: a=1; Path=/; HttpOnly\r\nSet-Cookie: b=2\r\n" + moreHeaders);
}

// The server goes out of scope on return, so its port comes from a server that no longer exists.
int ClosedPort() {
  LoopbackServer gone([](const RecordedRequest&) { return Reply::Ok(""); });
  return gone.Port();
}

TEST(InetRequestTest, PostWithDefaults) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Ok("done"); });
  const Text url = server.Url("/api?x=1");
  Text headers;
  Bytes bodyBytes;
  Text responseHeaders;
  const Bytes reply = InetRequest({.url = url,
                                   .method = HttpMethod::Post,
                                   .body = "link",
                                   .headers = &headers,
                                   .responseHeaders = &responseHeaders,
                                   .bodyBytes = &bodyBytes});
  EXPECT_EQ(reply, "done");
  // The headers text is replaced by the assembled block, with the request URL used as the Referer.
  EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url +
                         "\r\nAccept-Language: zh-cn\r\nContent-Type: "
                         "application/x-www-form-urlencoded");
  // Given empty, bodyBytes receives the text body that was sent; for a GET (351) it stays empty.
  EXPECT_EQ(bodyBytes, "link");
  // responseHeaders holds the raw status line and every header up to and including the blank line.
  EXPECT_TRUE(responseHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(responseHeaders.ends_with("\r\n\r\n"));

  ASSERT_EQ(server.RequestCount(), 1u);
  const RecordedRequest r = server.Requests()[0];
  EXPECT_EQ(r.requestLine, "POST /api?x=1 HTTP/1.1");
  EXPECT_EQ(r.body, "link");
  // The block had no agent line, so the default agent goes out.
  EXPECT_EQ(r.Header("User-Agent"), kInetDefaultAgent);
  EXPECT_EQ(r.Header("Accept"), "*/*");
  EXPECT_EQ(r.Header("Referer"), url);
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  // No Expect header: the POST body is sent without waiting for a 100 Continue answer.
  EXPECT_FALSE(r.HasHeader("Expect"));
  EXPECT_FALSE(r.HasHeader("Cookie"));
}

TEST(InetRequestTest, BodyBytesGoFirstAndGetNeverSendsABody) {
  LoopbackServer server([](const RecordedRequest& r) { return Reply::Ok(r.method); });
  // Non-empty bodyBytes take precedence over .body, and their NUL byte must reach the server
  // intact.
  Bytes bytes("\x01\x00\x02", 3);
  EXPECT_EQ(InetRequest({.url = server.Url("/"),
                         .method = HttpMethod::Put,
                         .body = "ignored",
                         .bodyBytes = &bytes}),
            "PUT");
  Bytes untouched;
  EXPECT_EQ(InetRequest({.url = server.Url("/"), .body = "b", .bodyBytes = &untouched}), "GET");
  EXPECT_EQ(
      InetRequest({.url = server.Url("/"), .method = static_cast<HttpMethod>(9), .body = "b"}),
      "GET");
  EXPECT_EQ(untouched, "");

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].body, std::string("\x01\x00\x02", 3));
  // A Content-Type is added by default only for POST, not for PUT.
  EXPECT_FALSE(requests[0].HasHeader("Content-Type"));  // no default for PUT
  for (int i : {1, 2}) {
    EXPECT_EQ(requests[static_cast<std::size_t>(i)].requestLine, "GET / HTTP/1.1");
    EXPECT_EQ(requests[static_cast<std::size_t>(i)].body, "");
    EXPECT_FALSE(requests[static_cast<std::size_t>(i)].HasHeader("Content-Length"));
  }
}

TEST(InetRequestTest, EveryMethodButGetSendsTheBody) {
  // A client that read the bytes after the headers of a HEAD answer as a body would return "junk".
  LoopbackServer server([](const RecordedRequest& r) {
    // Bytes after the headers of an answer to HEAD are no body of it.
    return r.method == "HEAD" ? Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\njunk"}
                              : Reply::Ok(r.method);
  });
  // Values 1 to 6 are cast to methods, and the request lines are checked against HttpVerb of the
  // same values; each body "b=N" is three bytes, hence the Content-Length of "3".
  for (int number = 1; number <= 6; ++number) {
    const auto method = static_cast<HttpMethod>(number);
    Bytes bodyBytes;
    Text responseHeaders;
    const Bytes reply = InetRequest({.url = server.Url("/m"),
                                     .method = method,
                                     .body = "b=" + std::to_string(number),
                                     .responseHeaders = &responseHeaders,
                                     .bodyBytes = &bodyBytes});
    const std::string verb(HttpVerb(method));
    EXPECT_EQ(reply, method == HttpMethod::Head ? "" : verb) << verb;
    EXPECT_TRUE(responseHeaders.starts_with("HTTP/1.1 200 OK\r\n")) << verb;
    EXPECT_EQ(bodyBytes, "b=" + std::to_string(number)) << verb;
  }
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 6u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    EXPECT_EQ(requests[i].requestLine,
              std::string(HttpVerb(static_cast<HttpMethod>(number))) + " /m HTTP/1.1");
    EXPECT_EQ(requests[i].body, "b=" + std::to_string(number)) << requests[i].method;
    EXPECT_EQ(requests[i].Header("Content-Length"), "3") << requests[i].method;
  }
}

TEST(InetRequestTest, HeadGivesHeadersWithoutBody) {
  LoopbackServer server([](const RecordedRequest&) {
    // The answer claims 10 bytes but sends none, so a HEAD request must not wait for a body.
    return Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nX-Kind: head\r\n\r\n"};
  });
  Text responseHeaders;
  EXPECT_EQ(InetRequest({.url = server.Url("/h"),
                         .method = HttpMethod::Head,
                         .responseHeaders = &responseHeaders}),
            "");
  EXPECT_EQ(responseHeaders, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nX-Kind: head\r\n\r\n");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "HEAD");
}

TEST(InetRequestTest, LinesWithAnEmptyValueAreSent) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Ok(""); });
  // The usage hit with an empty site address, and empty lines among others.
  for (const char* block : {"Referer:", "X-A: 1\r\nX-Empty:   \r\nX-B: 2", "referer:"}) {
    Text headers = block;
    InetRequest({.url = server.Url("/"), .headers = &headers});
  }
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].headerBlock.find("\r\nReferer:\r\n"), std::string::npos)
      << requests[0].headerBlock;
  EXPECT_NE(requests[1].headerBlock.find("X-A: 1\r\nX-Empty:\r\nX-B: 2\r\n"), std::string::npos)
      << requests[1].headerBlock;
  EXPECT_TRUE(requests[2].HasHeader("Referer")) << requests[2].headerBlock;
  EXPECT_EQ(requests[2].Header("Referer"), "");
}

TEST(InetRequestTest, AgentAndCookieLineOverTheWire) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Ok(""); });
  Text headers = "user-agent: Bot/1";
  Text cookies = "Cookie: a=1";
  // With defaults off, the block sent is the normalised caller text plus the cookie line, and the
  // headers text is rewritten to match.
  InetRequest({.url = server.Url("/"),
               .cookies = &cookies,
               .headers = &headers,
               .addDefaultHeaders = false});
  EXPECT_EQ(headers, "User-Agent: Bot/1\r\nCookie: a=1");
  Text empty;
  Text agentOnly = "User-Agent:";
  InetRequest({.url = server.Url("/"), .headers = &agentOnly});

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first and last match are at the same place, so the agent line appears only once and no
  // default agent is added.
  EXPECT_EQ(requests[0].headerBlock.find("User-Agent"),
            requests[0].headerBlock.rfind("User-Agent"));
  EXPECT_EQ(requests[0].Header("User-Agent"), "Bot/1");
  EXPECT_EQ(requests[0].Header("Cookie"), "a=1");
  EXPECT_FALSE(requests[0].HasHeader("Accept"));  // defaults off: nothing the block lacks
  // An empty agent: the block's own empty line goes out as it is, and no other.
  EXPECT_NE(requests[1].headerBlock.find("\r\nUser-Agent:\r\n"), std::string::npos);
  EXPECT_EQ(requests[1].headerBlock.find("User-Agent"),
            requests[1].headerBlock.rfind("User-Agent"));
}

TEST(InetRequestTest, CookiesSuppliedEmptyAreMergedAndOmittedAreOnlyCollected) {
  LoopbackServer server([](const RecordedRequest&) { return WithCookies("c"); });
  // An empty cookie text counts as supplied, so the cookies received are merged into it; an empty
  // text sends no Cookie header (482).
  Text cookies;  // supplied, empty
  Text received;
  InetRequest({.url = server.Url("/"), .cookies = &cookies, .responseCookies = &received});
  EXPECT_EQ(received, "a=1; b=2");
  EXPECT_EQ(cookies, "a=1; b=2");

  Text old = "b = 9; z=1";
  // Merging replaces the supplied b with the received b=2, keeps z=1 after the received pairs, and
  // drops the spaces around '=' in the result. The request itself sends the supplied text as it is
  // (483).
  InetRequest({.url = server.Url("/"), .cookies = &old, .responseCookies = &received});
  EXPECT_EQ(received, "a=1; b=2; z=1");
  EXPECT_EQ(old, "a=1; b=2; z=1");

  Text collected = "before";
  // Without a cookies field, the received pairs overwrite what responseCookies held before.
  InetRequest({.url = server.Url("/"), .responseCookies = &collected});
  EXPECT_EQ(collected, "a=1; b=2");

  Text notMerged = "x=1";
  // With merging off, the supplied text stays as it was, and responseCookies gets only this
  // answer's pairs.
  InetRequest({.url = server.Url("/"),
               .cookies = &notMerged,
               .responseCookies = &received,
               .mergeCookies = false});
  EXPECT_EQ(notMerged, "x=1");
  EXPECT_EQ(received, "a=1; b=2");

  const auto requests = server.Requests();
  EXPECT_FALSE(requests[0].HasHeader("Cookie"));
  EXPECT_EQ(requests[1].Header("Cookie"), "b = 9; z=1");
}

TEST(InetRequestTest, TheLibraryKeepsCookiesOnlyWhenTheCallerGivesNone) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/login") {
      // The cookie is set on the redirect, so the final page can echo it back only if the library
      // itself kept the cookie across the redirect.
      return Reply::Http("302 Found", "", "Location: /home\r\nSet-Cookie: sid=7; Path=/\r\n");
    }
    return Reply::Ok(r.Header("Cookie"));
  });
  // No cookies field: the library keeps cookies, so sid=7 reaches "/home"; with a cookies field
  // (495) it does not, and "/home" sees no Cookie header.
  EXPECT_EQ(InetRequest({.url = server.Url("/login")}), "sid=7");
  Text cookies;
  EXPECT_EQ(InetRequest({.url = server.Url("/login"), .cookies = &cookies}), "");
  EXPECT_EQ(cookies, "");  // only the final answer's cookies are collected
}

TEST(InetRequestTest, NoRedirectReturnsTheRedirectItself) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/a") return Reply::Http("302 Found", "moved", "Location: /b\r\n");
    return Reply::Ok("target");
  });
  Text responseHeaders;
  // With noRedirect the body of the 302 itself is returned and the Location is not followed.
  EXPECT_EQ(InetRequest(
                {.url = server.Url("/a"), .responseHeaders = &responseHeaders, .noRedirect = true}),
            "moved");
  EXPECT_TRUE(responseHeaders.starts_with("HTTP/1.1 302 Found\r\n"));
  EXPECT_EQ(InetRequest({.url = server.Url("/a"), .responseHeaders = &responseHeaders}), "target");
  EXPECT_TRUE(responseHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST(InetRequestTest, AFailedSendRunsToTheEnd) {
  const Text url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
  Text headers;
  Text responseHeaders = "before";
  Text responseCookies = "before";
  EXPECT_EQ(InetRequest({.url = url,
                         .responseCookies = &responseCookies,
                         .headers = &headers,
                         .responseHeaders = &responseHeaders}),
            "");
  // A failed connection still runs every step: the header buffer comes back as 5000 spaces, the
  // collected cookies are cleared and the headers text is assembled.
  EXPECT_EQ(responseHeaders, Text(5000, ' '));
  EXPECT_EQ(responseCookies, "");
  EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn");

  Text cookies = "b = 2;a=1";
  // Even with no answer, the supplied cookies are normalised in their own order, "b = 2;a=1"
  // becoming "b=2; a=1", and copied to responseCookies.
  InetRequest({.url = url, .cookies = &cookies, .responseCookies = &responseCookies});
  EXPECT_EQ(responseCookies, "b=2; a=1");
  EXPECT_EQ(cookies, "b=2; a=1");

  // A reserved name is never looked up: the same outcome without any traffic.
  responseHeaders.clear();
  EXPECT_EQ(InetRequest({.url = "http://quorvel-counter.invalid/stat.htm",
                         .responseHeaders = &responseHeaders}),
            "");
  EXPECT_EQ(responseHeaders, Text(5000, ' '));
}

TEST(InetRequestTest, AHeaderBlockBeyondTheBufferIsNotRetrieved) {
  LoopbackServer server([](const RecordedRequest&) {
    // A single header line longer than the 5000-byte buffer: the body still arrives, but
    // responseHeaders gets spaces and responseCookies is cleared.
    return WithCookies("body", "X-Big: " + std::string(5000, 'b') + "\r\n");
  });
  Text responseHeaders;
  Text responseCookies = "x";
  EXPECT_EQ(InetRequest({.url = server.Url("/"),
                         .responseCookies = &responseCookies,
                         .responseHeaders = &responseHeaders}),
            "body");
  EXPECT_EQ(responseHeaders, Text(5000, ' '));
  EXPECT_EQ(responseCookies, "");
}

TEST(InetRequestTest, BoundsEndAnAnswerThatNeverEnds) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/headers") {
      // Header lines without end: only what the header buffer can hold is kept.
      Reply reply{.bytes = "HTTP/1.1 200 OK\r\n"};
      // About 2 MiB of header lines with no blank line, followed by a stall; the 1000 ms timeout
      // has to end the call.
      reply.bytes.reserve(2 << 20);
      while (reply.bytes.size() < (2u << 20))
        reply.bytes += "X-More: " + std::string(80, 'm') + "\r\n";
      reply.stall = true;
      return reply;
    }
    // An endless body of 'x' bytes, cut by maxBodyBytes at exactly 4096.
    return Reply{.bytes = "HTTP/1.1 200 OK\r\n\r\n", .fill = Reply::kEndless};
  });
  EXPECT_EQ(InetRequest({.url = server.Url("/body"), .maxBodyBytes = 4096}),
            std::string(4096, 'x'));
  Text responseHeaders;
  EXPECT_EQ(
      InetRequest(
          {.url = server.Url("/headers"), .responseHeaders = &responseHeaders, .timeoutMs = 1000}),
      "");
  EXPECT_EQ(responseHeaders, Text(5000, ' '));
}

TEST(InetRequestTest, TheDeadlineEndsAnAnswerThatTricklesOn) {
  // Never idle long enough for the idle limit, never done.
  LoopbackServer server([](const RecordedRequest&) {
    Reply reply{.bytes = "HTTP/1.1 200 OK\r\n\r\n", .fill = Reply::kEndless};
    // With 10 bytes every 20 ms, the 300 ms deadline must end the call, and whatever arrived is a
    // run of 'x' bytes (an empty result passes too).
    reply.chunkSize = 10;
    reply.chunkDelayMs = 20;
    return reply;
  });
  std::promise<Bytes> body;
  // The stop is only for a failing test: without it the call would never end.
  std::jthread call([&](std::stop_token stop) {
    body.set_value(InetRequest({.url = server.Url("/"), .stop = stop, .timeoutMs = 300}));
  });
  std::future<Bytes> result = body.get_future();
  // A sixty-second wait keeps a hanging call from blocking the suite.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(result.get().find_first_not_of('x'), Bytes::npos);
}

using test::ScopedEnvironment;

TEST(InetRequestTest, TheProxyGivenIsTheProxyUsedWhateverTheEnvironmentSays) {
  LoopbackServer origin([](const RecordedRequest&) { return Reply::Ok("direct"); });
  LoopbackServer given([](const RecordedRequest&) { return Reply::Ok("given proxy"); });
  LoopbackServer fromEnvironment([](const RecordedRequest&) { return Reply::Ok("env proxy"); });
  const std::string envProxy = "http://127.0.0.1:" + std::to_string(fromEnvironment.Port());
  // Every proxy variable points at one server and no_proxy matches every host, yet neither the
  // given proxy nor the direct request may use them.
  const ScopedEnvironment environment({{"http_proxy", envProxy},
                                       {"HTTPS_PROXY", envProxy},
                                       {"ALL_PROXY", envProxy},
                                       {"all_proxy", envProxy},
                                       {"no_proxy", "*"},
                                       {"NO_PROXY", "*"}});
  const Text givenName = "127.0.0.1:" + std::to_string(given.Port());
  // The .invalid host is never resolved by the client: the proxy receives it in an absolute-form
  // request line.
  EXPECT_EQ(InetRequest({.url = "http://quorvel-site.invalid/p?q=1", .proxy = givenName}),
            "given proxy");
  EXPECT_EQ(InetRequest({.url = origin.Url("/p")}), "direct");
  ASSERT_EQ(given.RequestCount(), 1u);
  EXPECT_EQ(given.Requests()[0].requestLine, "GET http://quorvel-site.invalid/p?q=1 HTTP/1.1");
  EXPECT_EQ(fromEnvironment.RequestCount(), 0u);
}

TEST(InetRequestTest, AProxyWithoutAPortIsOnPort80) {
  // Port 80 of a loopback address of its own (80 is a privileged port: root or a lowered
  // net.ipv4.ip_unprivileged_port_start is needed).
  std::unique_ptr<LoopbackServer> proxy;
  try {
    // Binding port 80 may be refused, in which case the test is skipped rather than failed.
    proxy = std::make_unique<LoopbackServer>(
        [](const RecordedRequest&) { return Reply::Ok("via proxy"); }, 80, "127.0.0.3");
  } catch (const std::runtime_error& e) {
    GTEST_SKIP() << "port 80 of 127.0.0.3 cannot be had: " << e.what();
  }
  // A proxy name with no port must reach port 80.
  EXPECT_EQ(InetRequest({.url = "http://quorvel-site.invalid/p", .proxy = "127.0.0.3"}),
            "via proxy");
  ASSERT_EQ(proxy->RequestCount(), 1u);
  EXPECT_EQ(proxy->Requests()[0].requestLine, "GET http://quorvel-site.invalid/p HTTP/1.1");
}

TEST(InetRequestTest, ThroughAProxy) {
  LoopbackServer proxy([](const RecordedRequest&) { return Reply::Ok("via proxy"); });
  const Text proxyName = "127.0.0.1:" + std::to_string(proxy.Port());
  EXPECT_EQ(InetRequest({.url = "http://quorvel-site.invalid/p?q=1", .proxy = proxyName}),
            "via proxy");
  ASSERT_EQ(proxy.RequestCount(), 1u);
  EXPECT_EQ(proxy.Requests()[0].requestLine, "GET http://quorvel-site.invalid/p?q=1 HTTP/1.1");
}

}  // namespace
}  // namespace quorvel
