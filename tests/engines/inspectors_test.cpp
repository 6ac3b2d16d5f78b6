// Google's and Bing's inspectors against the loopback fakes of their APIs: the token for both
// scopes, the property fallback and what is learnt of it, each refusal and the day's limit;
// Bing's crawl dates, refusals and key; and what each engine's setup makes.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/fake_bing.h"
#include "cli/fake_google.h"
#include "engines/bing/bing_engine.h"
#include "engines/bing/bing_inspector.h"
#include "engines/google/google_engine.h"
#include "engines/google/google_inspector.h"
#include "engines/target.h"
#include "engines/test_rsa_key.h"
#include "support/temp_dir.h"

namespace quorvel::cli {
namespace {

using test::FakeBing;
using test::FakeGoogle;
using Calls = std::vector<std::pair<std::string, std::string>>;

// One clock is shared by the fake and every inspector built here, so the token's times do not
// depend on when the test runs.
constexpr std::int64_t kNow = 1'700'000'000;

// Makes a link whose sent and shown forms are the same, as the inspectors here take plain ASCII
// links.
Link L(const std::string& link) { return {.sent = link, .shown = link}; }

// Builds options from the fake's own service-account JSON and the test RSA key, dereferencing both
// results, so both must parse. The property defaults to empty, which leaves the inspector to try
// the URL-prefix form and then the domain form.
GoogleInspectorOptions Options(const FakeGoogle& google, const std::string& property = "") {
  ServiceAccountParse parse = ParseServiceAccount(google.KeyJson());
  std::optional<RsaPrivateKey> key = RsaPrivateKey::FromPem(test::TestRsaKey().privatePem);
  return {.endpoint = google.Endpoint(),
          .property = property,
          .account = *parse.account,
          .key = std::make_shared<const RsaPrivateKey>(std::move(*key)),
          .transport = {.now = [] { return kNow; }}};
}

// With only the domain property granted, the first link is asked under the URL-prefix property,
// refused, then asked under sc-domain. That success is recorded per host, so the second link goes
// straight to the domain property: three calls, two inspections answered. An unknown link is not
// indexed, and lastCrawlTime is read as seconds since the epoch.
TEST(GoogleInspectorTest, ThePrefixPropertyFirstThenTheDomainOneWhichIsLearnt) {
  FakeGoogle google(10, kNow);
  google.GrantProperty("sc-domain:example.com");
  google.SetInspection("https://www.example.com/a", {{"verdict", "PASS"},
                                                     {"coverageState", "Submitted and indexed"},
                                                     {"lastCrawlTime", "2024-03-05T06:07:08Z"}});
  GoogleInspector inspector(Options(google));
  EXPECT_EQ(inspector.Limits().perMinute, 600);
  EXPECT_EQ(inspector.Limits().perDay, 2000);
  const InspectResult a = inspector.Inspect(L("https://www.example.com/a"), nullptr);
  EXPECT_EQ(a.httpStatus, 200);
  EXPECT_EQ(a.answer.state, IndexState::Indexed) << a.answer.why;
  EXPECT_EQ(a.answer.Field("coverage"), "Submitted and indexed");
  EXPECT_EQ(a.answer.lastCrawl, 1709618828);
  const InspectResult b = inspector.Inspect(L("https://www.example.com/b"), nullptr);
  EXPECT_EQ(b.answer.state, IndexState::NotIndexed);
  EXPECT_EQ(b.answer.Field("coverage"), "URL is unknown to Google");
  EXPECT_EQ(google.InspectionCalls(),
            (Calls{{"https://www.example.com/a", "https://www.example.com/"},
                   {"https://www.example.com/a", "sc-domain:example.com"},
                   {"https://www.example.com/b", "sc-domain:example.com"}}));
  EXPECT_EQ(google.Inspections(), 2u);
  // One token, its assertion signed for both scopes.
  EXPECT_EQ(google.TokensIssued(), 1u);
  ASSERT_EQ(google.Claims().size(), 1u);
  EXPECT_EQ(google.Claims()[0]["scope"],
            "https://www.googleapis.com/auth/indexing "
            "https://www.googleapis.com/auth/webmasters.readonly");
  // Learnt keys the property that answered by property: plus the host. Handing it to a new
  // inspector through Recall skips the prefix attempt.
  const std::map<std::string, std::string> learnt = inspector.Learnt();
  EXPECT_EQ(
      learnt,
      (std::map<std::string, std::string>{{"property:www.example.com", "sc-domain:example.com"}}));

  // A later run starts from what was learnt.
  GoogleInspector later(Options(google));
  later.Recall(learnt);
  EXPECT_EQ(later.Inspect(L("https://www.example.com/c"), nullptr).answer.state,
            IndexState::NotIndexed);
  EXPECT_EQ(
      google.InspectionCalls().back(),
      (std::pair<std::string, std::string>{"https://www.example.com/c", "sc-domain:example.com"}));
  // Only one call was added, so the URL-prefix property was not tried again.
  EXPECT_EQ(google.InspectionCalls().size(), 4u);
}

// Each block builds fresh inspectors against one fake whose call log keeps growing, so the
// expected counts are cumulative: 2 after both refused forms, then 3 after the given property.
TEST(GoogleInspectorTest, RefusalsAndTheDayLimit) {
  FakeGoogle google(10, kNow);
  {
    // A user of neither form: refused after both, naming them and the account.
    const InspectResult r =
        GoogleInspector(Options(google)).Inspect(L("http://shop.example.org/x"), nullptr);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.httpStatus, 403);
    EXPECT_NE(r.answer.why.find(std::string("the service account ") + test::kServiceAccountEmail +
                                " is not a user of the Search Console property "
                                "http://shop.example.org/ or sc-domain:shop.example.org"),
              std::string::npos)
        << r.answer.why;
    EXPECT_EQ(google.InspectionCalls().size(), 2u);
  }
  {
    // A property given is the only one asked; a link outside it is not asked about at all.
    GoogleInspector given(Options(google, "https://www.example.com/"));
    // A given property has no fallback to sc-domain: its single call is refused and nothing is
    // learnt.
    EXPECT_TRUE(given.Inspect(L("https://www.example.com/x"), nullptr).refused);
    EXPECT_EQ(google.InspectionCalls().size(), 3u);
    // A link on another host is answered Unknown without any call and is not counted as a refusal.
    const InspectResult outside = given.Inspect(L("https://other.example.com/x"), nullptr);
    EXPECT_FALSE(outside.refused);
    EXPECT_EQ(outside.answer.state, IndexState::Unknown);
    EXPECT_EQ(outside.answer.why,
              "the link is not in the Search Console property https://www.example.com/");
    EXPECT_EQ(google.InspectionCalls().size(), 3u);
    EXPECT_TRUE(given.Learnt().empty());
  }
  google.GrantProperty("https://www.example.com/");
  {
    // The day's inspections spent.
    google.SetInspectionDayLimit(1);
    // With a day limit of 1, the second inspection reports dayLimitReached with status 429, and it
    // is marked neither retriable nor refused.
    GoogleInspector inspector(Options(google));
    EXPECT_EQ(inspector.Inspect(L("https://www.example.com/1"), nullptr).answer.state,
              IndexState::NotIndexed);
    const InspectResult spent = inspector.Inspect(L("https://www.example.com/2"), nullptr);
    EXPECT_TRUE(spent.dayLimitReached);
    EXPECT_FALSE(spent.mayRetry || spent.refused);
    EXPECT_EQ(spent.httpStatus, 429);
  }
  {
    // The API not enabled in the key's project: refused, naming the project.
    google.DisableSearchConsoleApi(true);
    const InspectResult r =
        GoogleInspector(Options(google)).Inspect(L("https://www.example.com/3"), nullptr);
    EXPECT_TRUE(r.refused);
    EXPECT_NE(r.answer.why.find("the Search Console API is not enabled in the Google Cloud "
                                "project quorvel-test (987654321012) of the service account"),
              std::string::npos)
        << r.answer.why;
  }
  // A key the token endpoint refuses stops the inspections.
  GoogleInspectorOptions wrong = Options(google);
  // Only the client email changes while the same key signs, so the token endpoint refuses the
  // assertion and the inspection is refused.
  wrong.account.clientEmail = "someone@else.iam.gserviceaccount.com";
  const InspectResult refused =
      GoogleInspector(std::move(wrong)).Inspect(L("https://www.example.com/4"), nullptr);
  EXPECT_TRUE(refused.refused);
  EXPECT_NE(refused.answer.why.find("the token endpoint refused the service account"),
            std::string::npos);
}

// LastCrawledDate, written as /Date(ms)/, gives a Crawled state that counts as indexed, with
// last_crawl in UTC ISO form from the milliseconds divided by 1000. A link the fake has no info
// for is NotCrawled. An unverified site and a wrong key are both refusals.
TEST(BingInspectorTest, CrawledNeverCrawledAndRefusalsWithTheKeyOnlyInTheAddress) {
  FakeBing bing({{"https://www.example.com", 10}});
  bing.SetUrlInfo("https://www.example.com/a", {{"Url", "https://www.example.com/a"},
                                                {"HttpStatus", 200},
                                                {"LastCrawledDate", "/Date(1589414400000)/"},
                                                {"DiscoveryDate", "/Date(1580000000000)/"}});
  const BingInspector inspector(
      {.endpoint = bing.Endpoint() + "/", .apiKey = test::kBingKey, .transport = {}});
  // The slash added to the endpoint does not show in Site(), and the request path below has a
  // single slash before GetUrlInfo.
  EXPECT_EQ(inspector.Site(), "127.0.0.1/webmaster/api.svc/json");
  // Bing's inspector states a day limit of 0 here, where Google's states 2000.
  EXPECT_EQ(inspector.Limits().perDay, 0);
  const InspectResult a = inspector.Inspect(L("https://www.example.com/a"), nullptr);
  EXPECT_EQ(a.answer.state, IndexState::Crawled) << a.answer.why;
  EXPECT_EQ(a.answer.Field("last_crawl"), "2020-05-14T00:00:00Z");
  EXPECT_TRUE(a.answer.CountsAsIndexed());
  EXPECT_EQ(inspector.Inspect(L("https://www.example.com/b"), nullptr).answer.state,
            IndexState::NotCrawled);
  const InspectResult other = inspector.Inspect(L("https://other.example.com/c"), nullptr);
  EXPECT_TRUE(other.refused);
  EXPECT_NE(other.answer.why.find("the site https://other.example.com is not verified"),
            std::string::npos);
  const BingInspector wrongKey(
      {.endpoint = bing.Endpoint(), .apiKey = "0000wrong0000", .transport = {}});
  const InspectResult wrong = wrongKey.Inspect(L("https://www.example.com/a"), nullptr);
  EXPECT_TRUE(wrong.refused);
  EXPECT_EQ(wrong.answer.why.find("0000wrong0000"), std::string::npos);
  // The fake counts three URL-info asks while four requests, one per Inspect call above, reached
  // its server.
  EXPECT_EQ(bing.UrlInfoAsks(), 3u);
  const std::vector<test::RecordedRequest> requests = bing.Server().Requests();
  ASSERT_EQ(requests.size(), 4u);
  // siteUrl is the link's scheme and host without a trailing slash, both parameters are
  // percent-encoded, and the API key travels only as the apikey query parameter.
  EXPECT_EQ(requests[0].requestLine,
            "GET /webmaster/api.svc/json/GetUrlInfo?siteUrl=https%3A%2F%2Fwww.example.com&url="
            "https%3A%2F%2Fwww.example.com%2Fa&apikey=" +
                std::string(test::kBingKey) + " HTTP/1.1");
  // The key must appear in no result text, neither the reason nor any field, for the crawled,
  // refused and wrong-key answers alike.
  for (const InspectResult& r : {a, other, wrong}) {
    EXPECT_EQ(r.answer.why.find(test::kBingKey), std::string::npos);
    for (const auto& [name, value] : r.answer.fields)
      EXPECT_EQ(value.find(test::kBingKey), std::string::npos);
  }
}

// Google's setup reads the key file named by --google-key and makes a target and an inspector for
// the same site. The environment lookup returns nothing, so only the given options count.
TEST(InspectorSetupTest, GoogleAndBingMakeAnInspectorBesideTheirTarget) {
  FakeGoogle google(10, kNow);
  const std::filesystem::path dir = test::MakeTempDir("quorvel-inspectors-");
  ASSERT_FALSE(dir.empty());
  const std::string keyFile = (dir / "key.json").string();
  std::ofstream(keyFile) << google.KeyJson();
  const auto inputs = [&](GivenEngineOptions given) {
    return EngineInputs{.given = std::move(given),
                        .environment = [](const char*) { return std::optional<std::string>(); }};
  };
  EngineSetup made = kGoogleEngine.setup(inputs({{"--google-key", {keyFile}}}));
  ASSERT_TRUE(made.error.empty()) << made.error;
  ASSERT_TRUE(made.target && made.inspector);
  EXPECT_EQ(made.inspector->Site(), made.target->Site());
  EXPECT_EQ(made.inspector->Engine(), "google");
  EXPECT_TRUE(made.inspector->Description().tellsIndex);

  // Each bad combination names the option at fault and yields neither target nor inspector. A
  // property or inspection endpoint needs a key, a property lacking the trailing slash used
  // earlier is not taken as URL-prefix, and the endpoint must be http or https.
  const struct {
    GivenEngineOptions given;
    std::string error;
  } bad[] = {
      {{{"--google-property", {"https://www.example.com/"}}},
       "--google-property needs a service-account key"},
      {{{"--google-inspection-endpoint", {"https://x/"}}},
       "--google-inspection-endpoint needs a service-account key"},
      {{{"--google-key", {keyFile}}, {"--google-property", {"https://www.example.com"}}},
       "--google-property wants a URL-prefix property"},
      {{{"--google-key", {keyFile}}, {"--google-inspection-endpoint", {"ftp://x/"}}},
       "the address of --google-inspection-endpoint is no well-formed http or https address"},
  };
  for (const auto& c : bad) {
    const EngineSetup setup = kGoogleEngine.setup(inputs(c.given));
    EXPECT_NE(setup.error.find(c.error), std::string::npos) << c.error << ": " << setup.error;
    EXPECT_FALSE(setup.target || setup.inspector);
  }

  // Bing needs only --bing-key to make both parts, again sharing one site.
  const EngineSetup bing = kBingEngine.setup(inputs({{"--bing-key", {test::kBingKey}}}));
  ASSERT_TRUE(bing.target && bing.inspector) << bing.error;
  EXPECT_EQ(bing.inspector->Site(), bing.target->Site());
  EXPECT_TRUE(bing.inspector->Description().tellsIndex);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::cli
