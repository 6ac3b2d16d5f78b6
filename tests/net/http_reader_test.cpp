/*
 * Runs HttpReadUrl against local servers whose handlers answer by target path, then checks both
 * the bytes returned and what each server recorded. Every failure provoked here (bad status, a
 * redirect to another scheme, a reset, a stall, an oversize body, an unreachable or reserved host)
 * must come back as an empty string, so emptiness is the only error signal the tests read. Request
 * counts taken before and after a batch show that refused URLs never reach the wire. IsHttpsUrl
 * and IsReservedInvalidHost are checked as plain predicates.
 */
#include "net/http_reader.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "support/loopback_server.h"
#if !defined(_WIN32)
#include "support/tls_test_server.h"
#endif

namespace quorvel {
namespace {

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

TEST(HttpReaderTest, ReadsTheWholeBodyWithOneHttp11Get) {
  // The body holds a NUL byte and is three bytes long, so the reader must return every byte rather
  // than stop at the NUL.
  LoopbackServer server([](const RecordedRequest&) { return Reply::Ok(std::string("a\0b", 3)); });
  EXPECT_EQ(HttpReadUrl(server.Url("/gather/ver.html")), std::string("a\0b", 3));
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].requestLine, "GET /gather/ver.html HTTP/1.1");
}

#if !defined(_WIN32)  // certificates: Schannel under Wine accepts any
TEST(HttpReaderTest, HttpsIsVerifiedAndNeverLeftForPlainHttp) {
  LoopbackServer plain([](const RecordedRequest&) { return Reply::Ok("plain"); });
  test::TlsTestServer secure([&](const std::string& path) {
    // "/down" sends the client from the TLS server to the plain one; the checks below expect an
    // empty result and no request at all reaching the plain server.
    if (path == "/down") return test::TlsReply{.status = 302, .location = plain.Url("/")};
    // A relative Location keeps the client on the TLS server, where "/fine" falls through to the
    // default branch and answers "secure".
    if (path == "/up") return test::TlsReply{.status = 302, .location = "/fine"};
    return test::TlsReply{.body = "secure"};
  });
  const std::string ca = secure.CertificatePem();
  // The third argument is the PEM text of the certificate to trust; the empty braces keep the
  // default limits.
  EXPECT_EQ(HttpReadUrl(secure.Url("/"), {}, ca), "secure");
  EXPECT_EQ(HttpReadUrl(secure.Url("/up"), {}, ca), "secure");
  EXPECT_EQ(HttpReadUrl(secure.Url("/")), "");  // nobody vouches for its certificate
  EXPECT_EQ(HttpReadUrl(secure.Url("/down"), {}, ca), "");
  EXPECT_EQ(plain.RequestCount(), 0u);
  // The scheme test ignores case, and "httpsx" shows that the letters alone are not enough.
  EXPECT_TRUE(IsHttpsUrl("HTTPS://x/"));
  EXPECT_FALSE(IsHttpsUrl("http://x/"));
  EXPECT_FALSE(IsHttpsUrl("httpsx"));
}
#endif

TEST(HttpReaderTest, FollowsRedirectsWithinHttp) {
  LoopbackServer server([](const RecordedRequest& r) {
    // A relative Location that must be resolved against the same server and followed.
    if (r.target == "/old") return Reply::Http("302 Found", "", "Location: /new\r\n");
    return Reply::Ok("moved");
  });
  EXPECT_EQ(HttpReadUrl(server.Url("/old")), "moved");
}

TEST(HttpReaderTest, EveryFailureGivesEmptyBytes) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/missing") return Reply::Http("404 Not Found", "no such page");
    if (r.target == "/ftp") return Reply::Http("302 Found", "", "Location: ftp://127.0.0.1/x\r\n");
    if (r.target == "/reset") {
      // The headers promise 100 bytes, but only 4 arrive before the connection is reset, so the
      // truncated body must not be returned.
      Reply reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"};
      reply.reset = true;
      return reply;
    }
    if (r.target == "/stall") {
      Reply reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"};
      reply.stall = true;
      return reply;
    }
    if (r.target == "/big") return Reply::Ok(std::string(2048, 'x'));
    return Reply::Ok("fine");
  });
  // The 500 ms total limit ends "/stall", and the 1024-byte cap is below the 2048 bytes that
  // "/big" sends; "/ok" then shows these limits still let a normal answer through.
  const HttpReadLimits limits{.connectTimeoutMs = 5000, .totalTimeoutMs = 500, .maxBytes = 1024};
  for (const char* path : {"/missing", "/ftp", "/reset", "/stall", "/big"}) {
    EXPECT_EQ(HttpReadUrl(server.Url(path), limits), "") << path;
  }
  EXPECT_EQ(HttpReadUrl(server.Url("/ok"), limits), "fine");

  // Closed port, other schemes, no scheme, reserved names: nothing is fetched.
  const int closedPort = [] {
    // The server lives only inside the lambda, so its port comes from a server that no longer
    // exists.
    LoopbackServer gone([](const RecordedRequest&) { return Reply::Ok(""); });
    return gone.Port();
  }();
  // The count is taken after the loop above, so only the URLs below are measured.
  const std::size_t before = server.RequestCount();
  for (const std::string& url :
       {"http://127.0.0.1:" + std::to_string(closedPort) + "/", std::string("ftp://127.0.0.1/"),
        "127.0.0.1:" + std::to_string(server.Port()) + "/ok", std::string("file:///etc/hostname"),
        std::string("http://quorvel-publisher.invalid/gather/ver.html"), std::string("")}) {
    EXPECT_EQ(HttpReadUrl(url), "") << url;
  }
  EXPECT_EQ(server.RequestCount(), before);
}

TEST(HttpReaderTest, ReservedInvalidNames) {
  EXPECT_TRUE(IsReservedInvalidHost("invalid"));
  EXPECT_TRUE(IsReservedInvalidHost("quorvel-counter.invalid"));
  // Upper case and a trailing root dot still count as the reserved name.
  EXPECT_TRUE(IsReservedInvalidHost("A.INVALID."));
  EXPECT_FALSE(IsReservedInvalidHost("invalid.example"));
  EXPECT_FALSE(IsReservedInvalidHost("notinvalid"));
  EXPECT_FALSE(IsReservedInvalidHost("127.0.0.1"));
}

}  // namespace
}  // namespace quorvel
