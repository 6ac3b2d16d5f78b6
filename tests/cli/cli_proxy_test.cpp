// A proxy per engine: each engine's requests go through its own (--proxy ENGINE=URL), else the
// run's; "direct" goes through none. The summaries name each engine's proxy without its
// credentials, and so does the log's first line.
#include <gtest/gtest.h>

#include <map>

#include "cli/cli_fixture.h"
#include "cli/fake_bing.h"
#include "net/url.h"
#include "support/loopback_proxy.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::FakeBing;
using test::kBingKey;

constexpr const char* kSite = "http://www.example.com";

TEST(CliProxyAddressTest, OnlySchemeHostPortAndPathAreShown) {
  EXPECT_EQ(ShownAddress("http://alice:PASS@127.0.0.1:9/p?token=T#f"), "http://127.0.0.1:9/p");
  EXPECT_EQ(ShownAddress("socks5h://u@h"), "socks5h://h");
  EXPECT_EQ(ShownAddress("https://h:1?x=SECRET"), "https://h:1");
  EXPECT_EQ(ShownAddress("direct"), "direct");
}

class CliProxyTest : public CliTest {};

TEST_F(CliProxyTest, EachEngineGoesThroughItsOwnProxyOrTheRunsOrNone) {
  // Destinations as the proxies see them: the fake APIs' "127.0.0.1:port".
  const auto destination = [](const std::string& url) {
    const std::size_t start = url.find("://") + 3;
    return url.substr(start, url.find('/', start) - start);
  };
  const struct {
    const char* name;
    std::vector<std::string> proxies;  // "A", "B", or ENGINE=A/B/direct
    std::size_t baiduViaA, bingViaA, bingViaB;
    const char* baiduShown;  // the summary's "proxy": A, B, "direct" or "" (null)
    const char* bingShown;
  } cases[] = {
      {"the run's proxy for all", {"A"}, 1, 2, 0, "A", "A"},
      {"Baidu direct, Bing through the run's", {"A", "baidu=direct"}, 0, 2, 0, "direct", "A"},
      {"Bing through its own, Baidu through the run's", {"A", "bing=B"}, 1, 0, 2, "A", "B"},
      {"Bing alone through one", {"bing=B"}, 0, 0, 2, "", "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LoopbackProxy a(test::ProxyKind::kHttp);
    test::LoopbackProxy b(test::ProxyKind::kHttp);
    // Credentials in a proxy's address are used, and never shown.
    const std::string aUrl = "http://alice:PASS@127.0.0.1:" + std::to_string(a.Port());
    const std::string aShown = a.Url();
    FakeBaiduApi baidu(100);
    FakeBing bing({{kSite, 10}});
    std::vector<std::string> args = {
        "--links",    "-",           "--api",           baidu.Api(),
        "--bing-key", kBingKey,      "--bing-endpoint", bing.Endpoint(),
        "--db",       Db() + c.name, "--json"};
    for (const std::string& p : c.proxies) {
      args.push_back("--proxy");
      const std::string value = p == "A" ? aUrl : p == "B" ? b.Url() : p;
      args.push_back(value.ends_with("=B") ? value.substr(0, value.size() - 1) + b.Url() : value);
    }
    const CliResult r = Run(args, "http://www.example.com/a\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const auto count = [](const std::vector<std::string>& seen, const std::string& where) {
      return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), where));
    };
    EXPECT_EQ(count(a.Destinations(), destination(baidu.Api())), c.baiduViaA);
    EXPECT_EQ(count(a.Destinations(), destination(bing.Endpoint())), c.bingViaA);
    EXPECT_EQ(count(b.Destinations(), destination(bing.Endpoint())), c.bingViaB);
    EXPECT_EQ(count(b.Destinations(), destination(baidu.Api())), 0U);
    const auto shown = [&](const std::string& which) {
      return which == "A" ? aShown : which == "B" ? b.Url() : which;
    };
    const std::vector<nlohmann::json> summaries = r.Summaries();
    ASSERT_EQ(summaries.size(), 2U) << r.out;
    for (const nlohmann::json& summary : summaries) {
      const std::string want = shown(summary["engine"] == "baidu" ? c.baiduShown : c.bingShown);
      if (want.empty()) {
        EXPECT_TRUE(summary["proxy"].is_null()) << summary;
      } else {
        EXPECT_EQ(summary["proxy"], want) << summary;
      }
    }
    EXPECT_EQ(r.out.find("PASS"), std::string::npos);
    EXPECT_EQ(r.err.find("PASS"), std::string::npos);
  }
}

TEST_F(CliProxyTest, AWrongProxyIsRefusedBeforeAnythingIsSentAndItsPasswordNeverShown) {
  FakeBaiduApi baidu(100);
  const std::string wants =
      "--proxy wants http://, https://, socks5:// or socks5h://, a host, and a port from 1 to "
      "65535 when one is written, not ";
  const std::string environmentWants =
      " is no proxy curl can use (http://, https://, socks4://, socks4a://, socks5:// or "
      "socks5h://, a host, and a port from 1 to 65535 when one is written): ";
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string error;
  } cases[] = {
      {{"--proxy", "ftp://alice:PASS@127.0.0.1:21"}, {}, wants + "\"ftp://***@127.0.0.1:21\""},
      {{"--proxy", "baidu=ftp://alice:PASS@h"}, {}, wants + "\"ftp://***@h\""},
      {{"--proxy", "http://alice:PASS@127.0.0.1:99999"},
       {},
       wants + "\"http://***@127.0.0.1:99999\""},
      {{"--proxy", "bing=socks5h://alice:PASS@h:0"}, {}, wants + "\"socks5h://***@h:0\""},
      {{"--proxy", "yahoo=http://h"},
       {},
       "--proxy names no engine \"yahoo\" (one of baidu-daily, baidu, indexnow, google, bing, "
       "shenma)"},
      // libcurl would read these from the environment and quote them in every link's message.
      {{},
       {{"https_proxy", "ftp://alice:PASS@127.0.0.1:8"}},
       "the environment's https_proxy" + environmentWants + "\"ftp://***@127.0.0.1:8\""},
      {{},
       {{"ALL_PROXY", "alice:PASS@127.0.0.1:99999"}},
       "the environment's ALL_PROXY" + environmentWants + "\"***@127.0.0.1:99999\""},
      {{},
       {{"http_proxy", "http://alice:PASS@127.0.0.1:70000"}},
       "the environment's http_proxy" + environmentWants + "\"http://***@127.0.0.1:70000\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--links", "-", "--api", baidu.Api(), "--db", Db()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    env_ = c.environment;
    const CliResult r = Run(args, "http://www.example.com/a\n");
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("PASS"), std::string::npos) << r.err;
  }
  env_.clear();
  EXPECT_EQ(baidu.Server().RequestCount(), 0U);
  // The environment's proxy is not weighed when --proxy says which one to use.
  env_["https_proxy"] = "ftp://alice:PASS@127.0.0.1:8";
  const CliResult given =
      Run({"--links", "-", "--api", baidu.Api(), "--db", Db(), "--proxy", "direct"},
          "http://www.example.com/a\n");
  EXPECT_EQ(given.code, kExitOk) << given.err;
  env_.clear();
}

TEST_F(CliProxyTest, TheLogsFirstLineNamesEachEnginesProxy) {
  test::LoopbackProxy a(test::ProxyKind::kHttp);
  FakeBaiduApi baidu(100);
  const CliResult r =
      Run({"--links", "-", "--api", baidu.Api(), "--db", Db(), "--proxy",
           "http://u:PASS@127.0.0.1:" + std::to_string(a.Port()), "--proxy", "baidu=direct"},
          "http://www.example.com/a\n");
  EXPECT_NE(r.err.find("baidu (no proxy); 1 links"), std::string::npos) << r.err;
  const CliResult through = Run({"--links", "-", "--api", baidu.Api(), "--db", Db(), "--proxy",
                                 "http://u:PASS@127.0.0.1:" + std::to_string(a.Port()), "--force"},
                                "http://www.example.com/a\n");
  EXPECT_NE(through.err.find("baidu (through " + a.Url() + "); 1 links"), std::string::npos)
      << through.err;
  EXPECT_EQ(through.err.find("PASS"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::cli
