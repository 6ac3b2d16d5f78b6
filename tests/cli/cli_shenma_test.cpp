// Shenma's link push end to end in-process, against a loopback fake of the platform: links one
// per line as text/plain, each returnCode's outcome and exit code, a spent quota remembered until
// Beijing's midnight, the token and user name kept out of every output and the history, and the
// page check as Shenma's crawler sees the site.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "cli/fake_shenma.h"
#include "engines/link_outcome.h"

namespace quorvel::cli {
namespace {

using test::FakeShenma;
using test::Reply;
using Outcomes = std::vector<std::string>;

constexpr std::int64_t kCstMidnight = 1'797'177'600;  // 2026-12-14T00:00:00+08:00
constexpr const char* kToken = "TOKEN-5f3a9c";
constexpr const char* kUser = "USER-8d2e41";

class CliShenmaTest : public CliTest {
 protected:
  // Every call starts from the same options: links read from standard input ("-"), Baidu turned
  // off with "none" so only Shenma is pushed, the fake's push address, the fixture's database and
  // JSON lines. The extra options are appended after these defaults.
  std::vector<std::string> Args(const FakeShenma& shenma, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--links",    "-",    "--api", "none",  "--shenma-api",
                                     shenma.Api(), "--db", Db(),    "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
};

// Five links with --batch 3 split into two requests, p0 to p2 and then p3 and p4.
TEST_F(CliShenmaTest, LinksGoOnePerLineAsPlainTextPerLinkOrInBatches) {
  FakeShenma shenma(100, kToken, kUser);
  const CliResult batches = Run(Args(shenma, {"--batch", "3"}), LinkLines(0, 5));
  EXPECT_EQ(batches.code, kExitOk) << batches.err;
  EXPECT_EQ(batches.Outcomes(), Outcomes(5, "accepted"));
  // Bodies() gives each request's links split at its line breaks, so this checks both the grouping
  // and the order.
  EXPECT_EQ(
      shenma.Bodies(),
      (std::vector<std::vector<std::string>>{
          {"http://www.example.com/p0", "http://www.example.com/p1", "http://www.example.com/p2"},
          {"http://www.example.com/p3", "http://www.example.com/p4"}}));
  // Only the prefix is checked: the user name's value follows it, and the query must carry the
  // site the links belong to.
  const test::RecordedRequest first = shenma.Server().Requests()[0];
  EXPECT_TRUE(first.requestLine.starts_with("POST /push?site=www.example.com&user_name="))
      << first.requestLine;
  EXPECT_EQ(first.Header("Content-Type"), "text/plain");
  // The links are joined by "\n" with no line break after the last one.
  EXPECT_EQ(first.body,
            "http://www.example.com/p0\nhttp://www.example.com/p1\nhttp://www.example.com/p2");
  EXPECT_EQ(batches.Summary()["engine"], "shenma");
  // The reported site keeps the host, the path and the site parameter, and none of the user name
  // or token.
  EXPECT_EQ(batches.Summary()["site"], "127.0.0.1/push?site=www.example.com");

  // Without --batch each link goes alone. The first run made two requests, so p5 and p6 are the
  // third and fourth request, at index 2 and 3.
  const CliResult perLink = Run(Args(shenma), LinkLines(5, 7));
  EXPECT_EQ(perLink.code, kExitOk) << perLink.err;
  ASSERT_EQ(shenma.Bodies().size(), 4u);
  EXPECT_EQ(shenma.Bodies()[2], std::vector<std::string>{"http://www.example.com/p5"});
  EXPECT_EQ(shenma.Server().Requests()[3].body, "http://www.example.com/p6");
}

TEST_F(CliShenmaTest, EachReturnCodeHasItsOutcomeAndExitCode) {
  const struct {
    std::string name;
    std::vector<Reply> script;
    Outcomes outcomes;
    int code;
    std::string message;  // the first link's
    // This is every POST the fake saw, retries included.
    std::size_t requests;
  } cases[] = {
      {"taken", {}, {"accepted", "accepted"}, kExitOk, "", 2},
      {"token not valid",
       {FakeShenma::Code(201, "token校验失败")},
       {"refused", "not_sent"},
       kExitUsage,
       "the token is not valid (HTTP 200, returnCode 201: token校验失败)",
       1},
      {"quota spent",
       {FakeShenma::Code(202, "超出当日配额")},
       {"quota_exhausted", "not_sent"},
       kExitQuota,
       "the day's quota is used up (HTTP 200, returnCode 202: 超出当日配额)",
       1},
      {"refused",
       {FakeShenma::Code(400, "urls格式错误")},
       {"refused", "accepted"},
       kExitRefused,
       "HTTP 200, returnCode 400: urls格式错误",
       2},
      {"server error, then taken",
       {FakeShenma::Code(500, "busy")},
       {"accepted", "accepted"},
       kExitOk,
       "",
       3},
      {"server error on every try",
       {FakeShenma::Code(500, "busy"), FakeShenma::Code(500, "busy")},
       {"failed", "accepted"},
       kExitRefused,
       "HTTP 200, returnCode 500: busy",
       3},
  };
  // Each case gets a new fake and its own database (Db() plus the case name), so no case sees
  // links that an earlier case accepted. With one connection the links go one after another, so
  // the first scripted reply answers p0. With one retry, a 500 then a normal reply takes p0 in two
  // requests, and two 500s fail it; both cases add one more request for p1.
  for (const auto& c : cases) {
    FakeShenma shenma(100, kToken, kUser);
    // Replies are queued in order, and once the script is used up the fake answers normally: the
    // "taken" case has no script and both links are accepted.
    for (const Reply& reply : c.script) shenma.ScriptNext(reply);
    const CliResult r =
        Run(Args(shenma, {"--db", Db() + c.name, "--connections", "1", "--retries", "1"}),
            LinkLines(0, 2));
    EXPECT_EQ(r.code, c.code) << c.name << r.err;
    EXPECT_EQ(r.Outcomes(), c.outcomes) << c.name;
    ASSERT_FALSE(r.Links().empty()) << c.name;
    EXPECT_EQ(r.Links()[0]["message"], c.message) << c.name;
    EXPECT_EQ(shenma.Server().RequestCount(), c.requests) << c.name;
  }
}

TEST_F(CliShenmaTest, ASpentQuotaIsRememberedUntilBeijingMidnight) {
  // The quota of 1 lets one link through per day.
  FakeShenma shenma(1, kToken, kUser);
  // Setting the fixture's clock before each run lets every call choose its own moment.
  const auto run = [&](std::int64_t at) {
    now_ = at;
    return Run(Args(shenma), LinkLines(0, 2));
  };
  // Six hours before midnight, p0 takes the only quota and p1 gets returnCode 202. The exit is
  // still 0 because the quota went to a link the engine took.
  const CliResult spent = run(kCstMidnight - 6 * 3600);
  // One taken, then the quota: what the day allowed, no failure.
  EXPECT_EQ(spent.code, kExitOk) << spent.err;
  EXPECT_EQ(spent.Outcomes(), (Outcomes{"accepted", "quota_exhausted"}));
  EXPECT_EQ(shenma.Server().RequestCount(), 2u);

  // One second before midnight the remembered quota stops the run before any request, so the count
  // stays 2.
  const CliResult before = run(kCstMidnight - 1);
  EXPECT_EQ(before.code, kExitQuota);
  EXPECT_NE(before.err.find("nothing is sent before 2026-12-14 00:00 UTC+08:00"), std::string::npos)
      << before.err;
  EXPECT_EQ(shenma.Server().RequestCount(), 2u);

  // The fake gets a fresh quota, and at exactly midnight the block is lifted. p0, accepted the day
  // before, is skipped, and only p1 is sent, which makes the third request.
  shenma.SetQuota(10);
  const CliResult after = run(kCstMidnight);
  EXPECT_EQ(after.code, kExitOk) << after.err;
  EXPECT_EQ(after.Outcomes(), (Outcomes{"skipped", "accepted"}));
  EXPECT_EQ(shenma.Server().RequestCount(), 3u);
}

TEST_F(CliShenmaTest, TheTokenAndUserNameAppearNowhere) {
  // The quota of 1 makes the first run end with a spent quota, and the second run then stops on it
  // with kExitQuota.
  FakeShenma shenma(1, kToken, kUser);
  std::vector<CliResult> results;
  // Accepted, then the quota spent; the same from the environment, as lines of text.
  results.push_back(Run(Args(shenma), LinkLines(0, 2)));
  // The push address comes from the environment instead of --shenma-api, and without --json, so
  // the text output is searched as well.
  env_["QUORVEL_SHENMA_API"] = shenma.Api();
  results.push_back(
      Run({"--links", "-", "--api", "none", "--db", Db(), "--force"}, LinkLines(2, 3)));
  // The variable is cleared so that later runs take their address only from their options.
  env_.clear();
  // A token the platform refuses.
  results.push_back(Run({"--links", "-", "--api", "none", "--shenma-api",
                         shenma.Api(std::string(kToken) + "x"), "--db", Db(), "--json", "--force"},
                        LinkLines(3, 4)));
  // An address that is not http: the error names the option only.
  results.push_back(
      Run({"--links", "-", "--api", "none", "--shenma-api",
           "ftp://h/push?user_name=" + std::string(kUser) + "&token=" + kToken, "--db", Db()},
          LinkLines(0, 1)));
  // The history is listed as text and as CSV. The CSV output, results[5], must show the reported
  // site in its reduced form.
  results.push_back(Run({"history", "--db", Db()}));
  results.push_back(Run({"history", "--csv", "--db", Db()}));
  EXPECT_EQ(results[0].code, kExitOk) << results[0].err;
  EXPECT_EQ(results[1].code, kExitQuota) << results[1].err;
  EXPECT_EQ(results[2].code, kExitUsage) << results[2].err;
  EXPECT_EQ(results[3].code, kExitUsage);
  EXPECT_NE(
      results[3].err.find("the address of --shenma-api is no well-formed http or https address"),
      std::string::npos)
      << results[3].err;
  EXPECT_NE(results[5].out.find("127.0.0.1/push?site=www.example.com"), std::string::npos)
      << results[5].out;
  // Both the standard output and the error output of every run are searched for both strings.
  for (const CliResult& r : results) {
    for (const std::string* text : {&r.out, &r.err}) {
      EXPECT_EQ(text->find(kToken), std::string::npos) << *text;
      EXPECT_EQ(text->find(kUser), std::string::npos) << *text;
    }
  }
  // Each stored attempt keeps only the reduced site, and its message carries no token.
  for (const AttemptRecord& row : HistoryRows(Db())) {
    EXPECT_EQ(row.site, "127.0.0.1/push?site=www.example.com");
    EXPECT_EQ(row.message.find(kToken), std::string::npos) << row.message;
  }
}

// The page check reads robots.txt as each engine's crawler: YisouSpider for Shenma, Baiduspider
// for Baidu; and each takes links of the site its address names only.
TEST_F(CliShenmaTest, ThePageCheckSeesTheSiteAsShenmasCrawler) {
  // This turns on the fixture's page check, which reads robots.txt and the pages before anything
  // is pushed.
  pageCheck_ = true;
  const std::string root = SiteUrl("/");
  const std::string host = root.substr(7, root.size() - 8);  // "127.0.0.1:port"
  // This is the same server and port under the name localhost, so it counts as another site even
  // though it answers.
  const std::string elsewhere = "http://localhost:" + host.substr(host.find(':') + 1);
  // /private/ is barred to YisouSpider only, so Baidu's crawler may still read /private/b.
  Serve("/robots.txt", "User-agent: YisouSpider\nDisallow: /private/\n");
  for (const char* page : {"/a", "/private/b"}) Serve(page, "<html><body>text</body></html>");
  // Both fakes are built with the local server's host, so their addresses name it as the site
  // whose links they take.
  FakeShenma shenma(10, kToken, kUser, host);
  test::FakeBaiduApi baidu(10, host);
  const std::string links =
      SiteUrl("/a") + "\n" + SiteUrl("/private/b") + "\n" + elsewhere + "/a\n";
  const CliResult r = Run(
      {"--links", "-", "--api", baidu.Api(), "--shenma-api", shenma.Api(), "--db", Db(), "--json"},
      links);
  EXPECT_EQ(r.code, kExitOk) << r.err;
  std::map<std::string, std::map<std::string, std::string>> told;  // engine → link → reason
  // An accepted link maps to "accepted", and any other outcome maps to its reason.
  for (const nlohmann::json& line : r.Links()) {
    told[line["engine"]][line["link"]] =
        line["outcome"] == "accepted" ? "accepted" : line["reason"].get<std::string>();
  }
  EXPECT_EQ(told["shenma"], (std::map<std::string, std::string>{{SiteUrl("/a"), "accepted"},
                                                                {SiteUrl("/private/b"), "robots"},
                                                                {elsewhere + "/a", "other_site"}}));
  EXPECT_EQ(told["baidu"], (std::map<std::string, std::string>{{SiteUrl("/a"), "accepted"},
                                                               {SiteUrl("/private/b"), "accepted"},
                                                               {elsewhere + "/a", "other_site"}}));
  // Only /a reached Shenma: the links stopped by robots.txt or by the site check were never sent.
  EXPECT_EQ(shenma.Bodies(), (std::vector<std::vector<std::string>>{{SiteUrl("/a")}}));
}

}  // namespace
}  // namespace quorvel::cli
