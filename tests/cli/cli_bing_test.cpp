// Bing's URL Submission API end to end in-process, against a loopback API: the quota asked per
// site first and used as the run's budget, batches of at most 500, each error said plainly, the
// key kept out of the history, and --quota; then all four engines in one run.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "cli/fake_bing.h"
#include "cli/fake_google.h"
#include "engines/link_outcome.h"
#include "history/history.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::FakeBing;
using test::kBingKey;
using test::Reply;
using Outcomes = std::vector<std::string>;

// The fake's main site. The quota request carries it percent-encoded as siteUrl.
constexpr const char* kSite = "http://www.example.com";

class CliBingTest : public CliTest {
 protected:
  // Shared arguments: Baidu off with --api none, Bing's key and loopback endpoint, the given
  // database and JSON output. Links come from standard input.
  static std::vector<std::string> Args(const FakeBing& bing, const std::string& db) {
    return {"--links",       "-",    "--api", "none",  "--bing-key", kBingKey, "--bing-endpoint",
            bing.Endpoint(), "--db", db,      "--json"};
  }
};

TEST_F(CliBingTest, TheQuotaFirstThenBatchesOfAtMost500) {
  // 1100 links against a quota of 1200 make one quota GET, then batches of 500, 500 and 100: four
  // requests, with 100 left.
  FakeBing bing({{kSite, 1200}});
  const CliResult r = Run(Args(bing, Db()), LinkLines(0, 1100));
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.Summary()["accepted"], 1100);
  EXPECT_EQ(r.Summary()["remain"], 100);
  const std::vector<test::RecordedRequest> requests = bing.Server().Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The key travels as a query parameter on both the quota GET and the batch POST.
  EXPECT_EQ(requests[0].requestLine,
            "GET /webmaster/api.svc/json/GetUrlSubmissionQuota?siteUrl=http%3A%2F%2Fwww.example.com"
            "&apikey=" +
                std::string(kBingKey) + " HTTP/1.1");
  const std::vector<nlohmann::json> batches = bing.Batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0]["urlList"].size(), 500u);
  EXPECT_EQ(batches[1]["urlList"].size(), 500u);
  EXPECT_EQ(batches[2]["urlList"].size(), 100u);
  EXPECT_EQ(batches[0]["siteUrl"], kSite);
  EXPECT_EQ(batches[0]["urlList"][0], "http://www.example.com/p0");
  EXPECT_EQ(requests[1].requestLine, "POST /webmaster/api.svc/json/SubmitUrlBatch?apikey=" +
                                         std::string(kBingKey) + " HTTP/1.1");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(bing.Remain(kSite), 100);
  // The history keeps the endpoint without the key.
  const std::vector<AttemptRecord> rows = HistoryRows(Db());
  ASSERT_EQ(rows.size(), 1100u);
  for (const AttemptRecord& row : rows) {
    // The recorded site is the endpoint's host and path, without the key parameter.
    EXPECT_EQ(row.site, "127.0.0.1/webmaster/api.svc/json");
    EXPECT_EQ(row.engine, "bing");
  }
  // Neither output stream may contain the key.
  EXPECT_EQ(r.out.find(kBingKey), std::string::npos);
  EXPECT_EQ(r.err.find(kBingKey), std::string::npos);
}

TEST_F(CliBingTest, TheQuotaLeftIsTheRunsBudgetPerSite) {
  // Quotas of 3 for the main site and 5 for the blog, with five main links, one blog link and one
  // unverified link as input.
  FakeBing bing({{kSite, 3}, {"https://blog.example.com", 5}});
  const CliResult r = Run(Args(bing, Db()), LinkLines(0, 5) +
                                                "https://blog.example.com/a\n"
                                                "http://unverified.example.com/b\n");
  EXPECT_EQ(r.code, kExitOk) << r.err;  // the quota went to links Bing took
  // Three main links go in one batch of three. The remaining four, the blog's and the unverified
  // site's included, end not_sent.
  EXPECT_EQ(r.Outcomes(), (Outcomes{"accepted", "accepted", "accepted", "not_sent", "not_sent",
                                    "not_sent", "not_sent"}));
  ASSERT_EQ(bing.Batches().size(), 1u);  // never more than the quota left: nothing refused
  EXPECT_EQ(bing.Batches()[0]["urlList"].size(), 3u);
  EXPECT_EQ(r.Summary()["remain"], 0);
}

TEST_F(CliBingTest, EachSiteHasItsQuotaAndASiteNotVerifiedIsSaidPlainly) {
  FakeBing bing({{kSite, 10}, {"https://blog.example.com", 1}});
  const CliResult r = Run(Args(bing, Db()), "http://unverified.example.com/b\n" + LinkLines(0, 2) +
                                                "https://blog.example.com/a\n");
  EXPECT_EQ(r.code, kExitRefused) << r.err;
  // The unverified site's link, first in the input, is refused, and the two main links and the
  // blog link are accepted, so the run exits with kExitRefused.
  EXPECT_EQ(r.Outcomes(), (Outcomes{"refused", "accepted", "accepted", "accepted"}));
  EXPECT_NE(r.Links()[0]["message"].get<std::string>().find(
                "the site is not verified in Bing Webmaster Tools for this key"),
            std::string::npos)
      << r.Links()[0]["message"];
  // Three quota asks, one per distinct site, the unverified one included.
  EXPECT_EQ(bing.QuotaAsks(), 3u);
  // The blog's single allowance went to its one link.
  EXPECT_EQ(bing.Remain("https://blog.example.com"), 0);
}

TEST_F(CliBingTest, EachErrorIsSaidPlainly) {
  // Builds a 400 reply in Bing's error shape. The run quotes its code and message back in the
  // link's message.
  const auto error = [](int code, const std::string& message) {
    return Reply::Http("400 Bad Request",
                       nlohmann::json{{"ErrorCode", code}, {"Message", message}}.dump());
  };
  // A quota reply allowing 10 a day, scripted before the error in every case but the first. The
  // first case's invalid-key error therefore answers the quota ask itself.
  const auto quota = Reply::Http(
      "200 OK", R"({"d":{"__type":"UrlSubmissionQuota","DailyQuota":10,"MonthlyQuota":300}})");
  const struct {
    std::vector<Reply> script;
    Outcomes outcomes;
    std::string message;
    int code;
  } cases[] = {
      {{error(3, "ERROR!!! InvalidApiKey")},
       {"refused", "refused"},
       "the API key is not valid (HTTP 400, error 3: ERROR!!! InvalidApiKey)",
       kExitRefused},
      {{quota, error(2, "ERROR!!! Quota remaining for today: 0, Submitted: 2")},
       {"quota_exhausted", "quota_exhausted"},
       "the day's quota is used up (HTTP 400, error 2: ERROR!!! Quota remaining for today: 0, "
       "Submitted: 2)",
       kExitQuota},
      {{quota, error(14, "ERROR!!! NotAuthorized")},
       {"refused", "refused"},
       "the site is not verified in Bing Webmaster Tools for this key (HTTP 400, error 14: "
       "ERROR!!! NotAuthorized)",
       kExitRefused},
      {{quota, error(7, "ERROR!!! InvalidUrl")},
       {"not_valid", "not_valid"},
       "not valid (HTTP 400, error 7: ERROR!!! InvalidUrl)",
       kExitRefused},
      {{quota, Reply::Http("500 Internal Server Error", "")},
       {"accepted", "accepted"},
       "",
       kExitOk},
  };
  for (const auto& c : cases) {
    FakeBing bing({{kSite, 10}});
    for (const Reply& reply : c.script) bing.ScriptNext(reply);
    // Appending the message gives each case its own database, so history from one case doesn't
    // skip the next case's links.
    const CliResult r = Run(Args(bing, Db() + c.message), LinkLines(0, 2));
    EXPECT_EQ(r.code, c.code) << c.message << r.err;
    EXPECT_EQ(r.Outcomes(), c.outcomes) << c.message;
    EXPECT_EQ(r.Links()[0]["message"], c.message);
  }
}

TEST_F(CliBingTest, QuotaAsksBaiduAndBingAndPrintsEach) {
  FakeBaiduApi baidu(42);
  FakeBing bing({{kSite, 77}});
  const std::vector<std::string> args = {"--quota",       "--api",    baidu.Api(),
                                         "--bing-key",    kBingKey,   "--bing-endpoint",
                                         bing.Endpoint(), "--domain", "http://www.example.com/"};
  const CliResult r = Run(args);
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // Baidu is printed first, then Bing, each on its own line.
  EXPECT_EQ(r.out, "baidu: remaining quota: 42\nbing: remaining quota: 77\n");
  // Asking the quota spends none, so 77 remain.
  EXPECT_EQ(bing.Remain(kSite), 77);
  // The JSON form prints one object per line, in the same order.
  std::vector<std::string> json = args;
  json.push_back("--json");
  const CliResult j = Run(json);
  std::istringstream lines(j.out);
  std::string baiduLine;
  std::string bingLine;
  std::getline(lines, baiduLine);
  std::getline(lines, bingLine);
  EXPECT_EQ(nlohmann::json::parse(baiduLine)["remain"], 42);
  EXPECT_EQ(nlohmann::json::parse(bingLine)["engine"], "bing");
  EXPECT_EQ(nlohmann::json::parse(bingLine)["remain"], 77);
  // Bing alone, for a site it does not know.
  const CliResult unknown =
      Run({"--quota", "--api", "none", "--bing-key", kBingKey, "--bing-endpoint", bing.Endpoint(),
           "--domain", "http://other.example.com"});
  // For a site the fake does not know, the quota ask ends as refused with a not-verified message.
  EXPECT_EQ(unknown.code, kExitRefused);
  EXPECT_NE(unknown.err.find("not verified"), std::string::npos) << unknown.err;
}

TEST_F(CliBingTest, KeysComeFromTheEnvironmentAndAreChecked) {
  FakeBing bing({{kSite, 5}});
  // With the key given only by QUORVEL_BING_KEY, one link goes as one batch.
  env_["QUORVEL_BING_KEY"] = kBingKey;
  const CliResult r = Run(
      {"--links", "-", "--api", "none", "--bing-endpoint", bing.Endpoint(), "--db", Db(), "--json"},
      LinkLines(0, 1));
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(bing.Batches().size(), 1u);
  const struct {
    std::vector<std::string> args;
    std::string environmentKey;
    std::string message;
  } cases[] = {
      {{"--bing-key", "a&b=c"}, "", "the Bing API key of --bing-key must be"},
      {{}, "key with blanks", "the Bing API key of QUORVEL_BING_KEY must be"},
      {{"--bing-key", kBingKey, "--bing-endpoint", "ftp://x/"},
       "",
       "the address of --bing-endpoint is no well-formed"},
      {{"--bing-endpoint", "https://x/"}, "", "--bing-endpoint needs an API key"},
      {{"--google-endpoint", "https://x/"}, "", "--google-endpoint needs a service-account key"},
      {{"--google-key", "k.json", "--google-endpoint", "x"},
       "",
       "the address of --google-endpoint is no well-formed"},
  };
  for (const auto& c : cases) {
    // Each case sets the environment key, empty in every case except the second, which checks a
    // malformed one.
    env_["QUORVEL_BING_KEY"] = c.environmentKey;
    std::vector<std::string> args = {"--links", "-", "--api", "none", "--db", Db()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult bad = Run(args, LinkLines(0, 1));
    EXPECT_EQ(bad.code, kExitUsage) << c.message;
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << c.message << ": " << bad.err;
    // Malformed key text such as "a&b=c" must not be echoed in any error.
    EXPECT_EQ(bad.err.find("a&b=c"), std::string::npos);
  }
  // Two requests in all, both from the first run: every bad case was rejected before sending.
  EXPECT_EQ(bing.Server().RequestCount(), 2u);
}

TEST_F(CliBingTest, FourEnginesInOneRunEachWithItsOwnOutcomesHistoryAndSummary) {
  FakeBaiduApi baidu(1);
  test::LoopbackServer indexNow(
      [](const test::RecordedRequest&) { return Reply::Http("200 OK", ""); });
  test::FakeGoogle google(2, now_);
  FakeBing bing({{kSite, 100}});
  // Writes the fake Google key's JSON into the test directory and passes the returned path to
  // --google-key.
  const std::string key = File("google.json", google.KeyJson());
  const std::vector<std::string> args = {
      "--links", "-", "--api", baidu.Api(), "--indexnow-key", siteKey_, "--indexnow-endpoint",
      indexNow.Url("/indexnow"), "--google-key", key, "--google-endpoint", google.Endpoint(),
      "--bing-key", kBingKey, "--bing-endpoint", bing.Endpoint(), "--db", Db(), "--json",
      // One connection: Google's last link hears the spent quota, whichever thread sends it.
      "--connections", "1"};
  const CliResult r = Run(args, LinkLines(0, 3));
  // Baidu's and Google's quotas went to links they took: no failure.
  EXPECT_EQ(r.code, kExitOk) << r.err;
  std::map<std::string, Outcomes> byEngine = r.OutcomesByEngine();
  // Baidu's quota of 1 takes only the first link, and Google's third link meets its spent quota.
  EXPECT_EQ(byEngine["baidu"], (Outcomes{"accepted", "not_sent", "not_sent"}));
  EXPECT_EQ(byEngine["indexnow"], (Outcomes{"accepted", "accepted", "accepted"}));
  EXPECT_EQ(byEngine["google"], (Outcomes{"accepted", "accepted", "quota_exhausted"}));
  EXPECT_EQ(byEngine["bing"], (Outcomes{"accepted", "accepted", "accepted"}));
  const std::vector<nlohmann::json> summaries = r.Summaries();
  ASSERT_EQ(summaries.size(), 4u);
  // Summaries come in the order baidu, indexnow, google, bing, and quota_reached is true just for
  // the two whose quotas ran out.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"baidu", true}, {"indexnow", false}, {"google", true}, {"bing", false}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(summaries[i]["engine"], expected[i].first);
    EXPECT_EQ(summaries[i]["exit_code"], kExitOk) << expected[i].first;
    EXPECT_EQ(summaries[i]["quota_reached"], expected[i].second) << expected[i].first;
  }
  // Bing's 100 less the three it took leaves 97.
  EXPECT_EQ(summaries[3]["remain"], 97);
  std::map<std::string, Outcomes> rows;
  for (const AttemptRecord& row : HistoryRows(Db())) rows[row.engine].push_back(row.outcome);
  EXPECT_EQ(rows["google"], (Outcomes{"accepted", "accepted", "quota_exhausted"}));
  EXPECT_EQ(rows["bing"], (Outcomes{"accepted", "accepted", "accepted"}));
  // Baidu's history has one row: its two not_sent links are not recorded, while Google's
  // quota_exhausted link, which was sent, is.
  EXPECT_EQ(rows["baidu"].size(), 1u);
  EXPECT_EQ(rows["indexnow"].size(), 3u);
}

}  // namespace
}  // namespace quorvel::cli
