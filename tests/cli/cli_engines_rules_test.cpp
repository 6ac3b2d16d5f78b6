// Google and Bing under the rules every submission keeps: a redirect away from the engine is
// never followed (another host's "accepted" is not believed), and a failure says why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/cli_fixture.h"
#include "cli/fake_bing.h"
#include "cli/fake_google.h"
#include "engines/link_outcome.h"

namespace quorvel::cli {
namespace {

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

}  // namespace
}  // namespace quorvel::cli
