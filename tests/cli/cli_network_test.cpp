// quorvel-push on a hostile network, in-process against loopback servers: redirects of a
// submission, the reason of every failure from a real fault, and proxies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/cli_fixture.h"
#include "cli/fake_bing.h"
#include "cli/fake_google.h"
#include "engines/link_outcome.h"
#include "net/url.h"
#include "support/loopback_proxy.h"
#include "support/sockets.h"
#include "support/tls_test_server.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

constexpr const char* kSite = "www.example.com";
// The query carries the token, which no message may show.
constexpr const char* kQuery = "?site=www.example.com&token=good";
// A body of the kind the Baidu API sends when it takes the links.
constexpr const char* kAccepted = R"({"success":1,"remain":5})";

class CliNetworkTest : public CliTest {
 protected:
  // Zero retries, so each failure is exactly one attempt; extra comes last, so a --db in it
  // follows the default one.
  std::vector<std::string> PushArgs(const std::string& api,
                                    std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"--links", "-",         "--api", api,     "--db",
                                     Db(),      "--retries", "0",     "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // The history as "quorvel-push history" shows it.
  std::string HistoryText() { return Run({"history", "--db", Db()}).out; }
};

// Writes `greeting` to every connection at once and closes it; owns its thread.
class GreetingServer {
 public:
  // The address is zeroed, so port 0 lets the system pick a free loopback port, which getsockname
  // then reads back.
  explicit GreetingServer(std::string greeting) : greeting_(std::move(greeting)) {
    listener_ = test::sockets::OpenTcp();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // A failed set-up is recorded but does not stop the constructor; the tests using this server
    // would then fail on their own.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "listener set-up failed";
    }
    port_ = ntohs(addr.sin_port);
    // One connection at a time: the greeting goes out without the request ever being read, and the
    // socket is closed.
    thread_ = std::thread([this] {
      for (;;) {
        const test::sockets::Handle s = test::sockets::Accept(listener_);
        // The connection the destructor uses to wake the listener finds stopping_ set and is never
        // answered.
        if (s == test::sockets::kInvalid || stopping_) break;
        test::sockets::Send(s, greeting_);
        test::sockets::Close(s);
      }
    });
  }
  // stopping_ is set before the wake, so the woken accept ends the loop; the join comes before
  // closing the listener, so the thread never uses a closed handle.
  ~GreetingServer() {
    stopping_ = true;
    test::sockets::WakeListener(listener_);
    thread_.join();
    test::sockets::Close(listener_);
  }
  // Not copyable: the thread holds this object's address.
  GreetingServer(const GreetingServer&) = delete;
  GreetingServer& operator=(const GreetingServer&) = delete;
  int Port() const { return port_; }

 private:
  std::string greeting_;
  test::sockets::Handle listener_ = test::sockets::kInvalid;
  int port_ = 0;
  // Atomic because the accepting thread reads it while the destructor writes it.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A port nothing listens on.
int ClosedPort() {
  // The server is destroyed on return, so the port it had just bound is left with nothing
  // listening on it.
  const LoopbackServer server([](const RecordedRequest&) { return Reply::Ok(""); });
  return server.Port();
}

TEST_F(CliNetworkTest, ASubmissionFollowsOnly307And308ToItsOwnAddress) {
  // Five statuses, each pointing to the same address and to another host; only 307 and 308 to the
  // same address are followed.
  const struct {
    int status;
    bool sameAddress;
    bool followed;
  } cases[] = {
      {301, true, false},  {302, true, false},  {303, true, false},  {307, true, true},
      {308, true, true},   {301, false, false}, {302, false, false}, {303, false, false},
      {307, false, false}, {308, false, false},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.status) + (c.sameAddress ? " same" : " other");
    // The other host answers as if it had taken the links.
    LoopbackServer other([](const RecordedRequest&) { return Reply::Ok(kAccepted); });
    const std::string otherUrl = other.Url(std::string("/urls") + kQuery);
    // /moved takes the links; any other target gets the case's redirect, either a relative
    // Location carrying the same query or the other host's full URL.
    LoopbackServer engine([&](const RecordedRequest& r) {
      if (r.target.starts_with("/moved")) return Reply::Ok(kAccepted);
      const std::string location = c.sameAddress ? std::string("/moved") + kQuery : otherUrl;
      return Reply::Http(std::to_string(c.status) + " Moved", "", "Location: " + location + "\r\n");
    });
    // The caller's header must survive a redirect that is followed.
    const CliResult r = Run(PushArgs(engine.Url(std::string("/urls") + kQuery),
                                     {"--header", "X-Caller: kept", "--db", Db() + name}),
                            "http://www.example.com/p1\n");
    ASSERT_EQ(r.Links().size(), 1u) << name << r.err;
    const nlohmann::json link = r.Links()[0];
    // The other host is never asked, even on a 307 or 308 that points to it.
    EXPECT_EQ(other.RequestCount(), 0u) << name;
    if (c.followed) {
      EXPECT_EQ(link["outcome"], "accepted") << name;
      EXPECT_EQ(link["reason"], "") << name;
      EXPECT_EQ(r.code, kExitOk) << name;
      const std::vector<RecordedRequest> requests = engine.Requests();
      // Two requests: the original and its repeat at /moved.
      ASSERT_EQ(requests.size(), 2u) << name;
      // The same request again: the verb, the links and the caller's headers.
      EXPECT_EQ(requests[1].method, "POST") << name;
      EXPECT_EQ(requests[1].body, "http://www.example.com/p1") << name;
      EXPECT_EQ(requests[1].Header("X-Caller"), "kept") << name;
    } else {
      EXPECT_EQ(link["outcome"], "refused") << name;
      EXPECT_EQ(link["reason"], "redirected") << name;
      // The target is named without its query, which may carry the token.
      const std::string message = link["message"];
      // The message names the target: /moved, or the other address in the shortened form
      // ShownAddress gives it.
      EXPECT_NE(message.find(c.sameAddress ? "/moved" : ShownAddress(otherUrl)), std::string::npos)
          << name << link;
      EXPECT_EQ(message.find(kQuery), std::string::npos) << name << link;
      // A redirect that is not followed costs just the one request.
      EXPECT_EQ(engine.RequestCount(), 1u) << name;
      EXPECT_EQ(r.code, kExitRefused) << name;
    }
  }
}

// Here a 302 points to another host, so the IndexNow submission is refused as redirected and the
// other host hears nothing.
TEST_F(CliNetworkTest, IndexNowIsHeldToTheSameRedirectRule) {
  LoopbackServer other([](const RecordedRequest&) { return Reply::Ok(""); });
  LoopbackServer engine([&](const RecordedRequest&) {
    return Reply::Http("302 Found", "", "Location: " + other.Url("/indexnow") + "\r\n");
  });
  const CliResult r = Run(
      {"--links", "-", "--api", "none", "--indexnow-key", "0123456789abcdef0123456789abcdef",
       "--indexnow-endpoint", engine.Url("/indexnow"), "--db", Db(), "--json", "--retries", "0"},
      "http://www.example.com/p1\n");
  ASSERT_EQ(r.Links().size(), 1u) << r.err;
  EXPECT_EQ(r.Links()[0]["outcome"], "refused");
  EXPECT_EQ(r.Links()[0]["reason"], "redirected");
  EXPECT_EQ(other.RequestCount(), 0u);
}

TEST_F(CliNetworkTest, EveryFailureHasAReasonFromARealFault) {
  test::TlsTestServer untrusted;
  // Its certificate is made trusted through --cacert, so the expiry alone fails the handshake, and
  // it is still a certificate fault.
  test::TlsTestServer expired({}, /*expired=*/true);
  const std::string expiredCa = File("expired.pem", expired.CertificatePem());
  // A working engine, reached only through the dead proxies below.
  LoopbackServer plain([](const RecordedRequest&) { return Reply::Ok(kAccepted); });
  // Plain http where TLS is expected: the handshake fails on the first bytes.
  const GreetingServer notTls("HTTP/1.1 400 Bad Request\r\n\r\n");
  // Promises 400 bytes, sends a few, then resets the connection mid-reply.
  LoopbackServer dropping([](const RecordedRequest&) {
    return Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n{\"success\":",
                 .reset = true};
  });
  // Never answers; --timeout 1 ends the wait.
  LoopbackServer silent([](const RecordedRequest&) { return Reply{.stall = true}; });
  // Declares 3,145,728 bytes (3 MiB) and sends all of them: the 13-byte prefix plus the fill, so
  // the size alone decides the outcome.
  LoopbackServer huge([](const RecordedRequest&) {
    return Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n{\"success\":1,",
                 .fill = 3145728 - 13};
  });
  // A 200 whose body is not what the engine sends is an http fault, not a success.
  LoopbackServer html([](const RecordedRequest&) { return Reply::Ok("<html>busy</html>"); });
  const std::string path = std::string("/urls") + kQuery;
  const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
  // A label over 63 bytes: the resolver refuses the name without asking any name server.
  const std::string unknown = std::string(70, 'x') + ".invalid";
  const struct {
    std::string name;
    std::string api;
    std::vector<std::string> extra;
    std::string reason;
    std::string host;  // named in the words
  } cases[] = {
      {"unknown host", "http://" + unknown + path, {}, "dns", unknown},
      {"refused", "http://" + closed + path, {}, "connect", closed},
      {"untrusted", untrusted.Url(path), {}, "certificate", "127.0.0.1"},
      {"expired", expired.Url(path), {"--cacert", expiredCa}, "certificate", "127.0.0.1"},
      {"no TLS there",
       "https://127.0.0.1:" + std::to_string(notTls.Port()) + path,
       {},
       "tls",
       "127.0.0.1"},
      {"dropped mid-reply", dropping.Url(path), {}, "reset", "127.0.0.1"},
      {"silent", silent.Url(path), {"--timeout", "1"}, "timeout", "127.0.0.1"},
      {"3 MiB reply", huge.Url(path), {}, "too_large", "127.0.0.1"},
      {"not what the engine sends", html.Url(path), {}, "http", "127.0.0.1"},
      {"dead http proxy", plain.Url(path), {"--proxy", "http://" + closed}, "proxy", "127.0.0.1"},
      {"dead socks5 proxy",
       plain.Url(path),
       {"--proxy", "socks5://" + closed},
       "proxy",
       "127.0.0.1"},
  };
  // Each case has its own history, so the text run and the history below see only that case.
  for (const auto& c : cases) {
    const std::string db = Db() + c.reason + c.name;
    std::vector<std::string> extra = c.extra;
    extra.insert(extra.end(), {"--db", db});
    const CliResult r = Run(PushArgs(c.api, extra), "http://www.example.com/p1\n");
    ASSERT_EQ(r.Links().size(), 1u) << c.name << r.err;
    const nlohmann::json link = r.Links()[0];
    EXPECT_EQ(link["outcome"], "failed") << c.name;
    EXPECT_EQ(link["reason"], c.reason) << c.name << link;
    // The words name the host at fault, so the reason can be told apart from any other host's.
    EXPECT_NE(link["message"].get<std::string>().find(c.host), std::string::npos) << c.name << link;
    EXPECT_EQ(r.code, kExitRefused) << c.name;
    // The text output says it in words; the history keeps the code.
    std::vector<std::string> textArgs = {"--links", "-", "--api",     c.api,
                                         "--db",    db,  "--retries", "0"};
    textArgs.insert(textArgs.end(), c.extra.begin(), c.extra.end());
    const CliResult text = Run(textArgs, "http://www.example.com/p1\n");
    // The text log's line starts "failed", then the link and an opening parenthesis; the words
    // inside must name the same host.
    const std::size_t line = text.err.find("failed http://www.example.com/p1 (");
    EXPECT_NE(line, std::string::npos) << c.name << text.err;
    if (line != std::string::npos) {
      const std::string said = text.err.substr(line, text.err.find('\n', line) - line);
      EXPECT_NE(said.find(c.host), std::string::npos) << c.name << said;
    }
    // The history keeps the reason's code in brackets, not the words.
    const CliResult history = Run({"history", "--db", db});
    EXPECT_NE(history.out.find("failed [" + c.reason + "]"), std::string::npos)
        << c.name << history.out;
  }
}

// A source that cannot be fetched says why as a link would: the reason's code in --json, words
// naming the host in the user's language, and exit code 1 while the other sources still go.
TEST_F(CliNetworkTest, EverySourceFailureHasAReasonFromARealFault) {
  test::TlsTestServer untrusted;
  const GreetingServer notTls("HTTP/1.1 400 Bad Request\r\n\r\n");
  LoopbackServer dropping([](const RecordedRequest&) {
    // Cuts a sitemap off mid-reply by resetting the connection.
    return Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n<urlset>", .reset = true};
  });
  LoopbackServer silent([](const RecordedRequest&) { return Reply{.stall = true}; });
  // A good sitemap on the fixture's site, added to every run but the proxy case.
  Serve("/good.xml", "<urlset><url><loc>http://www.example.com/p1</loc></url></urlset>");
  const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
  const std::string unknown = std::string(70, 'x') + ".invalid";
  const struct {
    std::string name;
    std::string address;
    std::vector<std::string> extra;
    std::string reason;
    std::string host;
    bool asPage;  // also fetched as --page (which takes no --timeout)
  } cases[] = {
      {"unknown host", "http://" + unknown + "/s.xml", {}, "dns", unknown, true},
      {"refused", "http://" + closed + "/s.xml", {}, "connect", closed, true},
      {"untrusted", untrusted.Url("/s.xml"), {}, "certificate", "127.0.0.1", true},
      {"no TLS there",
       "https://127.0.0.1:" + std::to_string(notTls.Port()) + "/s.xml",
       {},
       "tls",
       "127.0.0.1",
       true},
      {"dropped mid-reply", dropping.Url("/s.xml"), {}, "reset", "127.0.0.1", false},
      {"silent", silent.Url("/s.xml"), {"--timeout", "1"}, "timeout", "127.0.0.1", false},
      {"not there", SiteUrl("/gone.xml"), {}, "http", "127.0.0.1", true},
      {"dead proxy",
       SiteUrl("/good.xml"),
       {"--proxy", "http://" + closed},
       "proxy",
       "127.0.0.1",
       true},
  };
  // Every case runs in both languages; the reason codes stay the same, only the words change.
  for (const Language language : {Language::English, Language::Chinese}) {
    language_ = language;
    for (const auto& c : cases) {
      for (const bool page : {false, true}) {
        if (page && !c.asPage) continue;
        const std::string name = c.name + (page ? " (page)" : " (sitemap)");
        std::vector<std::string> args = {"--dry-run", "--json", "--db", Db()};
        if (page) {
          // The rule and domain never matter: the page itself cannot be fetched.
          args.insert(args.end(), {"--page", c.address, "--rule", "(x)", "--domain", "d"});
        } else {
          args.insert(args.end(), {"--sitemap", c.address});
        }
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // Behind the dead proxy a second sitemap would fail as well, so that case has no link and
        // exits kExitNoLinks; every other case still collects p1 and exits kExitRefused.
        const bool proxied = c.reason == "proxy";
        if (!proxied) args.insert(args.end(), {"--sitemap", SiteUrl("/good.xml")});
        const CliResult r = Run(args);
        EXPECT_EQ(r.code, proxied ? kExitNoLinks : kExitRefused) << name << r.err;
        // Only the failing source is listed; the good sitemap adds no entry.
        const nlohmann::json errors = r.Summary()["source_errors"];
        ASSERT_EQ(errors.size(), 1u) << name << r.out;
        EXPECT_EQ(errors[0]["reason"], c.reason) << name << errors;
        const std::string words = errors[0]["error"];
        EXPECT_NE(words.find(c.host), std::string::npos) << name << words;
        // Not the window's numbered status ("711 发送请求失败!"); a port may hold "711".
        EXPECT_EQ(words.find("发送请求失败"), std::string::npos) << name << words;
        // Chinese words hold CJK characters (three-byte UTF-8 from 0xE4); English ones none.
        const bool chinese = std::any_of(words.begin(), words.end(), [](char ch) {
          return static_cast<unsigned char>(ch) >= 0xE4;
        });
        EXPECT_EQ(chinese, language == Language::Chinese) << name << words;
        // The log says the same words; a proxy that carries nothing leaves no link at all.
        EXPECT_NE(r.err.find(words), std::string::npos) << name << r.err;
      }
    }
  }
  // The language is set back to English once both passes are done.
  language_ = Language::English;
}

TEST_F(CliNetworkTest, AProxyCarriesEverySubmission) {
  // IndexNow is reached over https, which an http proxy has to carry as a CONNECT tunnel.
  test::TlsTestServer secureEngine;
  const std::string ca = File("ca.pem", secureEngine.CertificatePem());
  for (const test::ProxyKind kind : {test::ProxyKind::kHttp, test::ProxyKind::kSocks5}) {
    const std::string name = kind == test::ProxyKind::kHttp ? "http" : "socks5";
    test::LoopbackProxy proxy(kind);
    FakeBaiduApi api(100);
    // The TLS engine is shared by both proxy kinds, so each pass expects exactly one new request
    // on top of the count taken here.
    const int requestsBefore = secureEngine.RequestCount();
    // The sources, the key file, plain http to Baidu's API and https (a CONNECT tunnel through
    // an http proxy) to IndexNow.
    Serve("/sitemap.xml", R"(<urlset><url><loc>http://www.example.com/p0</loc></url></urlset>)");
    Serve("/page.html", R"(<a href="http://www.example.com/p1">)");
    // An empty --domain: the page's links are already absolute. One connection per host keeps each
    // host's traffic in a single connection through the proxy.
    const CliResult r = Run({"--page",
                             SiteUrl("/page.html"),
                             "--rule",
                             "href=\"(.+?)\"",
                             "--domain",
                             "",
                             "--sitemap",
                             SiteUrl("/sitemap.xml"),
                             "--api",
                             api.Api(),
                             "--indexnow-key",
                             "0123456789abcdef0123456789abcdef",
                             "--indexnow-endpoint",
                             secureEngine.Url("/indexnow"),
                             "--cacert",
                             ca,
                             "--proxy",
                             proxy.Url(),
                             "--db",
                             Db() + name,
                             "--json",
                             "--connections",
                             "1"});
    EXPECT_EQ(r.code, kExitOk) << name << r.out << r.err;
    // Two links, p0 and p1, sent to two engines: four outcomes in all.
    EXPECT_EQ(r.Outcomes(),
              (std::vector<std::string>{"accepted", "accepted", "accepted", "accepted"}))
        << name;
    EXPECT_EQ(api.AcceptedLinks(), 2u) << name;
    EXPECT_EQ(secureEngine.RequestCount(), requestsBefore + 1) << name;
    const std::vector<std::string> destinations = proxy.Destinations();
    const std::string siteUrl = SiteUrl("");
    const std::string site = siteUrl.substr(siteUrl.find("://") + 3);  // "127.0.0.1:PORT"
    // Three destinations at the fixture's site: the sitemap, the page and the key file.
    EXPECT_EQ(std::count(destinations.begin(), destinations.end(), site), 3) << name;
    EXPECT_NE(std::find(destinations.begin(), destinations.end(),
                        "127.0.0.1:" + std::to_string(api.Server().Port())),
              destinations.end())
        << name;
    EXPECT_NE(std::find(destinations.begin(), destinations.end(),
                        "127.0.0.1:" + std::to_string(secureEngine.Port())),
              destinations.end())
        << name;
  }
}

TEST_F(CliNetworkTest, GoogleAndBingTakeTheRunsProxy) {
  for (const test::ProxyKind kind : {test::ProxyKind::kHttp, test::ProxyKind::kSocks5}) {
    const std::string name = kind == test::ProxyKind::kHttp ? "http" : "socks5";
    test::LoopbackProxy proxy(kind);
    // FakeGoogle takes now_, the fixture's clock.
    test::FakeGoogle google(10, now_);
    test::FakeBing bing({{"http://www.example.com", 10}});
    const CliResult r = Run(
        {"--links", "-", "--api", "none", "--google-key", File("key.json", google.KeyJson()),
         "--google-endpoint", google.Endpoint(), "--bing-key", test::kBingKey, "--bing-endpoint",
         bing.Endpoint(), "--proxy", proxy.Url(), "--db", Db() + name, "--json"},
        "http://www.example.com/p1\n");
    EXPECT_EQ(r.code, kExitOk) << name << r.out << r.err;
    // One link and two engines, so two outcomes.
    EXPECT_EQ(r.Outcomes(), (std::vector<std::string>{"accepted", "accepted"})) << name;
    // A single token serves the run's one publish call.
    EXPECT_EQ(google.TokensIssued(), 1u) << name;
    EXPECT_EQ(bing.QuotaAsks(), 1u) << name;
    // The token, the publish call, Bing's quota and its batch all went through the proxy.
    const std::vector<std::string> destinations = proxy.Destinations();
    // The proxy must have seen each fake's own port.
    for (const int port : {google.Server().Port(), bing.Server().Port()}) {
      EXPECT_NE(
          std::find(destinations.begin(), destinations.end(), "127.0.0.1:" + std::to_string(port)),
          destinations.end())
          << name << " " << port;
    }
  }
}

TEST_F(CliNetworkTest, TheKeyFileIsFetchedFromTheSitesOwnRootOverHttps) {
  // With this off, the key file request goes to the TLS site below, where its path is recorded.
  keyFilesOnSite_ = false;
  const std::string key = "0123456789abcdef0123456789abcdef";
  for (const bool holdsKey : {true, false}) {
    std::mutex mutex;
    std::vector<std::string> paths;
    // Records every path it is asked for, and gives back the key only at the key file's path, and
    // only when holdsKey is set.
    test::TlsTestServer site([&](const std::string& path) {
      std::lock_guard lock(mutex);
      paths.push_back(path);
      return test::TlsReply{.body = path == "/" + key + ".txt" && holdsKey ? key : "no"};
    });
    const std::string ca = File("site.pem", site.CertificatePem());
    // The link lives on the TLS site itself, so the key file is fetched from that site's root
    // through the CA given by --cacert.
    const CliResult r = Run(
        {"--links", "-", "--api", "none", "--indexnow-key", key, "--indexnow-endpoint",
         site.Url("/indexnow"), "--cacert", ca, "--db", Db() + std::to_string(holdsKey), "--json"},
        site.Url("/page") + "\n");
    EXPECT_EQ(r.Outcomes(), std::vector<std::string>{holdsKey ? "accepted" : "refused"}) << r.out;
    std::lock_guard lock(mutex);
    // The key file is always asked first; when it lacks the key, /indexnow is never asked.
    EXPECT_EQ(paths, holdsKey ? (std::vector<std::string>{"/" + key + ".txt", "/indexnow"})
                              : (std::vector<std::string>{"/" + key + ".txt"}));
  }
}

TEST_F(CliNetworkTest, AProxyAddressIsChecked) {
  // No scheme, a wrong scheme, an unsupported SOCKS version and no host: each one is refused as a
  // usage error.
  for (const std::string bad :
       {"127.0.0.1:8080", "ftp://127.0.0.1", "socks4://127.0.0.1:1", "http://"}) {
    const CliResult r =
        Run({"--links", "-", "--api", "http://127.0.0.1:1/urls", "--proxy", bad, "--db", Db()},
            "http://www.example.com/p1\n");
    EXPECT_EQ(r.code, kExitUsage) << bad;
    EXPECT_NE(r.err.find("--proxy wants"), std::string::npos) << bad << r.err;
  }
}

}  // namespace
}  // namespace quorvel::cli
