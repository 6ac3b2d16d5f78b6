// quorvel-push status end to end in-process against the loopback fakes of Google's URL
// Inspection and Bing's GetUrlInfo, and the push that then skips what Google reports indexed.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/cli_fixture.h"
#include "cli/fake_bing.h"
#include "cli/fake_google.h"
#include "history/history.h"

namespace quorvel::cli {
namespace {

using test::FakeBing;
using test::FakeGoogle;

// Seconds in one day, used to date the history records and to move `now_` forward by whole days.
constexpr std::int64_t kDay = 86400;

class CliStatusTest : public CliTest {
 protected:
  // Builds a push command line that points both the Indexing and the URL Inspection endpoints at
  // the one fake. Links are read from stdin ("-") and the Baidu api is "none". The key file holds
  // the fake's key JSON, and the fixture's database and one connection are used. Callers put
  // "status" in front to get the status command instead of a push.
  std::vector<std::string> GoogleArgs(const FakeGoogle& google,
                                      std::vector<std::string> more = {}) {
    const std::string key = File("key.json", google.KeyJson());
    std::vector<std::string> args = {"--links",
                                     "-",
                                     "--api",
                                     "none",
                                     "--google-key",
                                     key,
                                     "--google-endpoint",
                                     google.Endpoint(),
                                     "--google-inspection-endpoint",
                                     google.Endpoint(),
                                     "--db",
                                     Db(),
                                     "--connections",
                                     "1"};
    // Extra flags go after the fixed ones, so a caller's `more` can add --json, --force or
    // --dry-run.
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // The site string that the second test writes into history for the earlier Google attempts: the
  // loopback host plus the service account the key names.
  static std::string GoogleSite() {
    return "127.0.0.1?account=" + std::string(test::kServiceAccountEmail);
  }
};

// Three links, both engines. Google knows p0 as indexed and p1 as not indexed, and p2 gets the
// fake's "unknown" default. Bing knows p0 as crawled, and p1 and p2 get its never-crawled default.
// Lines come out engine by engine, Google first.
TEST_F(CliStatusTest, EachEngineTellsEachPageAndTheAnswersAreKept) {
  FakeGoogle google(200, now_);
  // Only the domain property is granted, so the URL-prefix property the tool asks for first gets a
  // 403.
  google.GrantProperty("sc-domain:example.com");  // the prefix form is refused, the domain answers
  google.SetInspection("http://www.example.com/p0",
                       {{"verdict", "PASS"},
                        {"coverageState", "Submitted and indexed"},
                        {"lastCrawlTime", "2023-11-10T08:00:00Z"},
                        {"googleCanonical", "http://www.example.com/p0"}});
  google.SetInspection(
      "http://www.example.com/p1",
      {{"verdict", "NEUTRAL"}, {"coverageState", "Crawled - currently not indexed"}});
  // Bing's quota map doubles as its list of verified sites, so the site must be listed for
  // GetUrlInfo to answer; the quota itself is not spent here.
  FakeBing bing({{"http://www.example.com", 10}});
  bing.SetUrlInfo("http://www.example.com/p0", {{"Url", "http://www.example.com/p0"},
                                                {"HttpStatus", 200},
                                                {"LastCrawledDate", "/Date(1699603200000)/"},
                                                {"DiscoveryDate", "/Date(1699000000000)/"}});
  std::vector<std::string> args = GoogleArgs(google, {"--json"});
  args.insert(args.begin(), "status");
  args.insert(args.end(), {"--bing-key", test::kBingKey, "--bing-endpoint", bing.Endpoint()});
  // Stdin carries p0 to p2, as the expected lines show.
  const CliResult r = Run(args, LinkLines(0, 3));
  EXPECT_EQ(r.code, kExitOk) << r.err;
  std::vector<std::string> seen;
  for (const nlohmann::json& line : r.Links()) {
    seen.push_back(line["engine"].get<std::string>() + " " + line["link"].get<std::string>() + " " +
                   line["index"].get<std::string>());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"google http://www.example.com/p0 indexed",
                                            "google http://www.example.com/p1 not_indexed",
                                            "google http://www.example.com/p2 not_indexed",
                                            "bing http://www.example.com/p0 crawled",
                                            "bing http://www.example.com/p1 not_crawled",
                                            "bing http://www.example.com/p2 not_crawled"}));
  const std::vector<nlohmann::json> links = r.Links();
  EXPECT_EQ(links[0]["verdict"], "PASS");
  EXPECT_EQ(links[0]["coverage"], "Submitted and indexed");
  EXPECT_EQ(links[0]["last_crawl"], "2023-11-10T08:00:00Z");
  EXPECT_EQ(links[1]["coverage"], "Crawled - currently not indexed");
  EXPECT_EQ(links[3]["last_crawl"], "2023-11-10T08:00:00Z");
  EXPECT_EQ(links[3]["http_status"], "200");
  // One summary per engine, in the same order as the lines: Google, then Bing.
  const std::vector<nlohmann::json> summaries = r.Summaries();
  ASSERT_EQ(summaries.size(), 2U);
  EXPECT_EQ(summaries[0]["indexed"], 1);
  EXPECT_EQ(summaries[0]["not_indexed"], 2);
  EXPECT_EQ(summaries[1]["crawled"], 1);
  EXPECT_EQ(summaries[1]["not_crawled"], 2);
  // The prefix form was tried once, then the domain form remembered for the host.
  const auto calls = google.InspectionCalls();
  // Four calls: p0 with the prefix form (refused), p0 again with the domain form, then p1 and p2
  // with the domain form only.
  ASSERT_EQ(calls.size(), 4U);
  EXPECT_EQ(calls[0].second, "http://www.example.com/");
  EXPECT_EQ(calls[3].second, "sc-domain:example.com");
  // The key is nowhere in what was told.
  EXPECT_EQ(r.out.find(test::kBingKey), std::string::npos);
  EXPECT_EQ(r.err.find(test::kBingKey), std::string::npos);

  // A second run asks the domain form first: it was learnt, and kept in the history.
  const CliResult again = Run(args, LinkLines(0, 1));
  EXPECT_EQ(again.code, kExitOk) << again.err;
  EXPECT_EQ(google.InspectionCalls().back().second, "sc-domain:example.com");
  EXPECT_EQ(google.InspectionCalls().size(), 5U);
}

// First `status` stores Google's answers in the history; then a push uses them. It skips indexed
// pages and orders the resends of pages pushed earlier.
TEST_F(CliStatusTest, ThePushSkipsWhatGoogleIndexedAndSendsTheLongUnindexedBeforeResends) {
  FakeGoogle google(200, now_);
  google.GrantProperty("http://www.example.com/");
  const nlohmann::json indexed = {{"verdict", "PASS"}, {"coverageState", "Submitted and indexed"}};
  google.SetInspection("http://www.example.com/p0", indexed);  // never pushed, indexed anyway
  google.SetInspection("http://www.example.com/p2", indexed);  // pushed 20 days ago, indexed
  {
    // p1 and p2 were accepted by Google 15 and 20 days ago.
    std::string error;
    // The history handle lives only inside this block, so it is gone before the runs below open
    // the same database.
    auto history = History::Open(Db(), error);
    ASSERT_TRUE(history) << error;
    // Each record holds: time, site, link, HTTP status, outcome, an empty text field, and engine.
    // p2 was accepted 20 days ago and p1 15 days ago.
    ASSERT_TRUE(history->Record(
        std::vector<AttemptRecord>{{now_ - 20 * kDay, GoogleSite(), "http://www.example.com/p2",
                                    200, "accepted", "", "google"},
                                   {now_ - 15 * kDay, GoogleSite(), "http://www.example.com/p1",
                                    200, "accepted", "", "google"}},
        error))
        << error;
  }
  std::vector<std::string> status = GoogleArgs(google);
  status.insert(status.begin(), "status");
  // The status run over p0 to p3 sees p0 and p2 as indexed; p1 and p3 get the fake's unknown
  // default.
  ASSERT_EQ(Run(status, LinkLines(0, 4)).code, kExitOk);

  // Without --force: p0 and p2 are skipped as indexed, p1 (not indexed after 15 days) is sent
  // after the new p3.
  const CliResult push = Run(GoogleArgs(google, {"--json"}), LinkLines(0, 4));
  EXPECT_EQ(push.code, kExitOk) << push.err;
  EXPECT_EQ(google.Published(),
            (std::vector<std::string>{"http://www.example.com/p3", "http://www.example.com/p1"}));
  for (const nlohmann::json& line : push.Links()) {
    if (line["outcome"] != "skipped") continue;
    EXPECT_EQ(line["reason"], "indexed") << line;
  }
  EXPECT_EQ(push.Summary()["skipped"], 2);

  // With --force the indexed pages go too, the one still not indexed before the indexed re-send.
  now_ += 15 * kDay;  // p1 and p3 were accepted 15 days ago now
  std::vector<std::string> dry = GoogleArgs(google, {"--json", "--force", "--dry-run"});
  const CliResult order = Run(dry, LinkLines(0, 4));
  std::vector<std::string> links;
  for (const nlohmann::json& line : order.Links()) links.push_back(line["link"]);
  EXPECT_EQ(links,
            (std::vector<std::string>{"http://www.example.com/p0", "http://www.example.com/p1",
                                      "http://www.example.com/p3", "http://www.example.com/p2"}))
      << order.out;
}

// Status given only a Baidu api and neither a Google nor a Bing key must stop with a usage error
// naming both keys.
TEST_F(CliStatusTest, WithoutAnEngineThatTellsStatusIsAUsageError) {
  const CliResult r =
      Run({"status", "--links", "-", "--api", "http://127.0.0.1:9/urls?site=x&token=y"}, "");
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("status needs an engine that tells whether pages are indexed: give "
                       "--google-key or --bing-key"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace quorvel::cli
