// Google and Bing under the rules every submission keeps: a redirect away from the engine is
// never followed (another host's "accepted" is not believed), and a failure says why.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "cli/cli_fixture.h"
#include "cli/fake_bing.h"
#include "cli/fake_google.h"
#include "engines/link_outcome.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::FakeBing;
using test::FakeGoogle;
using test::kBingKey;
using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

class CliEnginesRulesTest : public CliTest {
 protected:
  // quorvel-push sending one link to Google (with `keyJson`) or to Bing at `endpoint`.
  CliResult Push(const std::string& engine, const std::string& endpoint,
                 const std::string& keyJson = "") {
    std::vector<std::string> args = {"--links", "-",      "--api",     "none", "--db",
                                     Db(),      "--json", "--retries", "0"};
    if (engine == "google") {
      args.insert(args.end(),
                  {"--google-key", File("key.json", keyJson), "--google-endpoint", endpoint});
    } else {
      args.insert(args.end(), {"--bing-key", kBingKey, "--bing-endpoint", endpoint});
    }
    return Run(args, "http://www.example.com/p1\n");
  }
};

// A port nothing listens on.
int ClosedPort() {
  const LoopbackServer server([](const RecordedRequest&) { return Reply::Ok(""); });
  return server.Port();
}

TEST_F(CliEnginesRulesTest, ARedirectAwayFromTheEngineIsRefusedAndNeverFollowed) {
  FakeGoogle google(10, now_);
  for (const std::string engine : {"google", "bing"}) {
    // The other host answers every call as the engine would when it takes the links.
    LoopbackServer other([](const RecordedRequest& r) {
      if (r.target.find("GetUrlSubmissionQuota") != std::string::npos) {
        return Reply::Ok(R"({"d":{"DailyQuota":10,"MonthlyQuota":100}})");
      }
      return Reply::Ok(R"({"d":null})");
    });
    LoopbackServer engineServer([&](const RecordedRequest& r) {
      return Reply::Http("302 Found", "", "Location: " + other.Url(r.target) + "\r\n");
    });
    const CliResult r =
        Push(engine, engineServer.Url(engine == "google" ? "" : "/json"), google.KeyJson());
    ASSERT_EQ(r.Links().size(), 1u) << engine << r.err;
    EXPECT_EQ(r.Links()[0]["outcome"], "refused") << engine;
    EXPECT_EQ(r.Links()[0]["reason"], "redirected") << engine;
    EXPECT_EQ(r.code, kExitRefused) << engine;
    EXPECT_EQ(other.RequestCount(), 0u) << engine;
    EXPECT_EQ(engineServer.RequestCount(), 1u) << engine;
  }
}

TEST_F(CliEnginesRulesTest, AnEngineThatCannotBeReachedSaysWhy) {
  FakeGoogle google(10, now_);
  nlohmann::json deadToken = nlohmann::json::parse(google.KeyJson());
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
  deadToken["token_uri"] = closed + "/token";
  const struct {
    std::string name;
    std::string engine;
    std::string endpoint;
    std::string keyJson;
    std::string messageStart;
  } cases[] = {
      {"Google's API", "google", closed, google.KeyJson(), ""},
      {"Google's token endpoint", "google", google.Endpoint(), deadToken.dump(), "token request: "},
      {"Bing's API", "bing", closed + "/json", "", ""},
  };
  for (const auto& c : cases) {
    const CliResult r = Push(c.engine, c.endpoint, c.keyJson);
    ASSERT_EQ(r.Links().size(), 1u) << c.name << r.err;
    const nlohmann::json link = r.Links()[0];
    EXPECT_EQ(link["outcome"], "failed") << c.name;
    EXPECT_EQ(link["reason"], "connect") << c.name << link;
    EXPECT_TRUE(link["message"].get<std::string>().starts_with(c.messageStart)) << c.name << link;
    EXPECT_NE(link["message"].get<std::string>().find("127.0.0.1"), std::string::npos)
        << c.name << link;
    EXPECT_EQ(r.code, kExitRefused) << c.name;
  }
}

// Every engine's address is checked before the run: one libcurl could not use is a usage error
// that names where it came from, in the user's language, and never quotes it (it may hold a
// token).
TEST_F(CliEnginesRulesTest, AMalformedAddressIsRefusedBeforeTheRunWithoutQuotingIt) {
  FakeGoogle google(10, now_);
  const std::string key = File("key.json", google.KeyJson());
  const std::string bad = "https://127.0.0.1:99999/urls?site=www.example.com&token=SECRET";
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string from;
  } cases[] = {
      {{"--api", bad}, {}, "--api"},
      {{}, {{"QUORVEL_API", bad}}, "QUORVEL_API"},
      {{"--api", "none", "--baidu-daily-api", bad}, {}, "--baidu-daily-api"},
      {{"--api", "none"}, {{"QUORVEL_BAIDU_DAILY_API", bad}}, "QUORVEL_BAIDU_DAILY_API"},
      {{"--api", "none", "--shenma-api", "https://h/push?token=SECRET&x= y"}, {}, "--shenma-api"},
      {{"--api", "none", "--indexnow-key", "0123456789abcdef", "--indexnow-endpoint", bad},
       {},
       "--indexnow-endpoint"},
      {{"--api", "none", "--bing-key", kBingKey, "--bing-endpoint", "https://:8/json?SECRET"},
       {},
       "--bing-endpoint"},
      {{"--api", "none", "--google-key", key, "--google-endpoint", bad}, {}, "--google-endpoint"},
  };
  for (const Language language : {Language::English, Language::Chinese}) {
    language_ = language;
    for (const auto& c : cases) {
      std::vector<std::string> args = {"--links", "-", "--db", Db()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      env_ = c.environment;
      const CliResult r = Run(args, "http://www.example.com/p1\n");
      EXPECT_EQ(r.code, kExitUsage) << c.from << r.err;
      const std::string words =
          language == Language::English
              ? "the address of " + c.from + " is no well-formed http or https address"
              : c.from + " 给出的地址不是有效的 http 或 https 地址";
      EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "") << c.from;
    }
  }
  env_.clear();
}

// QUORVEL_API=none means no Baidu address, as --api none does: info.ini's is not used either.
TEST_F(CliEnginesRulesTest, NoneFromTheEnvironmentMeansNoAddress) {
  FakeBaiduApi baidu(10);
  env_["QUORVEL_API"] = "none";
  const CliResult r = Run({"--links", "-", "--db", Db()}, "http://www.example.com/p1\n");
  EXPECT_EQ(r.code, kExitUsage) << r.err;
  EXPECT_NE(r.err.find("no API address"), std::string::npos) << r.err;
  FakeBing bing({{"http://www.example.com", 10}});
  const CliResult withBing = Run({"--links", "-", "--db", Db(), "--bing-key", kBingKey,
                                  "--bing-endpoint", bing.Endpoint(), "--json"},
                                 "http://www.example.com/p1\n");
  EXPECT_EQ(withBing.code, kExitOk) << withBing.err;
  EXPECT_EQ(withBing.OutcomesByEngine().count("baidu"), 0u) << withBing.out;
  EXPECT_EQ(baidu.Server().RequestCount(), 0u);
  env_.clear();
}

// A status the engine does not document is "http"; the links an engine's stop leaves unsent
// carry the stop's reason, over one connection or several.
TEST_F(CliEnginesRulesTest, UndocumentedStatusesAndStopsGiveTheirReasons) {
  LoopbackServer teapot([](const RecordedRequest&) {
    return Reply::Http("418 I'm a teapot", R"({"error":418,"message":"teapot"})");
  });
  LoopbackServer away([](const RecordedRequest&) {
    return Reply::Http("301 Moved Permanently", "",
                       "Location: https://127.0.0.1:1/urls?site=a&token=SECRET\r\n");
  });
  LoopbackServer badToken([](const RecordedRequest&) {
    return Reply::Http("401 Unauthorized", R"({"error":401,"message":"token is not valid"})");
  });
  const std::string links =
      "http://www.example.com/p1\nhttp://www.example.com/p2\n"
      "http://www.example.com/p3\n";
  const struct {
    std::string api;
    std::string connections;
    std::vector<std::string> reasons;
  } cases[] = {
      {teapot.Url("/urls?site=www.example.com&token=T"), "1", {"http", "http", "http"}},
      {away.Url("/urls?site=www.example.com&token=T"),
       "1",
       {"redirected", "redirected", "redirected"}},
      {away.Url("/urls?site=www.example.com&token=T"),
       "2",
       {"redirected", "redirected", "redirected"}},
      // The refusal is in the engine's words; what the stop left unsent says it was the key.
      {badToken.Url("/urls?site=www.example.com&token=T"), "1", {"", "key", "key"}},
  };
  for (const auto& c : cases) {
    const CliResult r = Run({"--links", "-", "--api", c.api, "--db", Db(), "--json", "--force",
                             "--retries", "0", "--connections", c.connections},
                            links);
    std::vector<std::string> outcomes;
    std::vector<std::string> reasons;
    for (const nlohmann::json& link : r.Links()) {
      outcomes.push_back(link["outcome"]);
      reasons.push_back(link["reason"]);
    }
    EXPECT_EQ(reasons, c.reasons) << c.api << " " << c.connections << r.out;
    // The first link is refused; the rest are refused alike or left unsent by the stop.
    ASSERT_EQ(outcomes.size(), 3u) << r.out;
    EXPECT_EQ(outcomes.front(), "refused") << r.out;
    if (c.reasons.back() != "http") {
      EXPECT_EQ(outcomes.back(), "not_sent") << r.out;
    }
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quorvel::cli
