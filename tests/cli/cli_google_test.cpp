// Google's Indexing API end to end in-process, against a loopback token endpoint and API: the
// signed assertion and its claims, one token per run, single calls and multipart batches, each
// reply's outcome, and key files that are not usable.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/cli_fixture.h"
#include "cli/fake_google.h"
#include "engines/link_outcome.h"
#include "engines/test_rsa_key.h"
#include "history/history.h"

namespace quorvel::cli {
namespace {

using test::FakeGoogle;
using test::Reply;
using Outcomes = std::vector<std::string>;

class CliGoogleTest : public CliTest {
 protected:
  std::vector<std::string> Args(const FakeGoogle& google, const std::string& db,
                                const std::string& keyJson = "") {
    const std::string key = File("key-" + std::to_string(++files_) + ".json",
                                 keyJson.empty() ? google.KeyJson() : keyJson);
    return {"--links",         "-",    "--api", "none",  "--google-key", key, "--google-endpoint",
            google.Endpoint(), "--db", db,      "--json"};
  }
  static std::string AllHistory(const std::string& db) {
    std::string all;
    for (const AttemptRecord& a : HistoryRows(db)) {
      all += a.engine + " " + a.site + " " + a.link + " " + a.outcome + " " + a.message + "\n";
    }
    return all;
  }
  int files_ = 0;
};

TEST_F(CliGoogleTest, OneSignedTokenThenOnePublishCallPerLink) {
  FakeGoogle google(200, now_);
  const CliResult r = Run(Args(google, Db()), LinkLines(0, 3));
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.Outcomes(), (Outcomes{"accepted", "accepted", "accepted"}));
  // Two connections: the links after the first may arrive in either order.
  std::vector<std::string> published = google.Published();
  std::sort(published.begin(), published.end());
  EXPECT_EQ(published,
            (std::vector<std::string>{"http://www.example.com/p0", "http://www.example.com/p1",
                                      "http://www.example.com/p2"}));
  // One token for the run, with the claims the token endpoint checked.
  EXPECT_EQ(google.TokensIssued(), 1u);
  ASSERT_EQ(google.Claims().size(), 1u);
  const nlohmann::json claims = google.Claims()[0];
  EXPECT_EQ(claims["iat"], now_);
  EXPECT_EQ(claims["exp"], now_ + 3600);
  const std::vector<test::RecordedRequest> requests = google.Server().Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].requestLine, "POST /token HTTP/1.1");
  std::vector<std::string> bodies;
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].requestLine, "POST /v3/urlNotifications:publish HTTP/1.1");
    EXPECT_EQ(requests[i].Header("Authorization"), "Bearer ya29.test-1");
    EXPECT_EQ(requests[i].Header("Content-Type"), "application/json");
    bodies.push_back(requests[i].body);
  }
  std::sort(bodies.begin(), bodies.end());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_EQ(bodies[i], R"({"type":"URL_UPDATED","url":"http://www.example.com/p)" +
                             std::to_string(i) + "\"}");
  }
  EXPECT_EQ(r.Summary()["engine"], "google");
  EXPECT_EQ(r.Summary()["site"], "127.0.0.1?account=" + std::string(test::kServiceAccountEmail));
  // The next run skips what Google accepted.
  const CliResult again = Run(Args(google, Db()), LinkLines(0, 4));
  EXPECT_EQ(again.Outcomes(), (Outcomes{"skipped", "skipped", "skipped", "accepted"}));
  // Neither the key nor the token is in the output or the history.
  const std::string pemBody = test::TestRsaKey().privatePem.substr(40, 40);
  for (const std::string& text : {r.out, r.err, again.out, again.err, AllHistory(Db())}) {
    EXPECT_EQ(text.find(pemBody), std::string::npos);
    EXPECT_EQ(text.find("ya29."), std::string::npos);
  }
}

TEST_F(CliGoogleTest, BatchesGoAsMultipartAndEachPartJudgesItsLink) {
  FakeGoogle google(200, now_);
  google.Own({"www.example.com"});
  std::vector<std::string> args = Args(google, Db());
  args.insert(args.end(), {"--batch", "150"});  // Google takes at most 100 calls per batch
  std::string links = LinkLines(0, 101) + "http://other.example.org/x\n";
  const CliResult r = Run(args, links);
  EXPECT_EQ(r.code, kExitRefused) << r.err;
  const std::vector<nlohmann::json> linkLines = r.Links();
  ASSERT_EQ(linkLines.size(), 102u);
  for (std::size_t i = 0; i < 101; ++i) EXPECT_EQ(linkLines[i]["outcome"], "accepted") << i;
  EXPECT_EQ(linkLines[101]["link"], "http://other.example.org/x");
  EXPECT_EQ(linkLines[101]["outcome"], "refused");
  EXPECT_NE(linkLines[101]["message"].get<std::string>().find(
                "add the service account " + std::string(test::kServiceAccountEmail) +
                " as an owner of the site in Search Console"),
            std::string::npos)
      << linkLines[101]["message"];
  const std::vector<test::RecordedRequest> requests = google.Server().Requests();
  ASSERT_EQ(requests.size(), 3u);  // the token, a batch of 100, a batch of 2
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(requests[i].requestLine, "POST /batch HTTP/1.1");
    EXPECT_TRUE(requests[i].Header("Content-Type").starts_with("multipart/mixed; boundary="));
  }
  EXPECT_EQ(google.Published().size(), 101u);
  EXPECT_EQ(google.Published().front(), "http://www.example.com/p0");
}

TEST_F(CliGoogleTest, EachReplyHasItsOutcome) {
  const auto error = [](const std::string& status, int code, const std::string& message,
                        const std::string& name) {
    return Reply::Http(
        status,
        nlohmann::json{{"error", {{"code", code}, {"message", message}, {"status", name}}}}.dump());
  };
  const struct {
    std::vector<Reply> script;
    Outcomes outcomes;
    std::string message;
    int code;
  } cases[] = {
      {{error("400 Bad Request", 400, "Invalid attribute. 'url' is not valid", "INVALID_ARGUMENT")},
       {"not_valid", "accepted"},
       "HTTP 400: Invalid attribute. 'url' is not valid",
       kExitRefused},
      {{error("429 Too Many Requests", 429, "Quota exceeded", "RESOURCE_EXHAUSTED")},
       {"quota_exhausted", "not_sent"},
       "HTTP 429: Quota exceeded",
       kExitQuota},
      {{error("403 Forbidden", 403, "Indexing API has not been used in project 1",
              "PERMISSION_DENIED")},
       {"refused", "not_sent"},
       "HTTP 403: Indexing API has not been used in project 1",
       kExitRefused},
      {{error("503 Service Unavailable", 503, "busy", "UNAVAILABLE")},
       {"accepted", "accepted"},
       "",
       kExitOk},
  };
  for (const auto& c : cases) {
    FakeGoogle google(200, now_);
    for (const Reply& reply : c.script) google.ScriptNext(reply);
    const CliResult r = Run(Args(google, Db() + c.message), LinkLines(0, 2));
    EXPECT_EQ(r.code, c.code) << c.message << r.err;
    EXPECT_EQ(r.Outcomes(), c.outcomes) << c.message;
    EXPECT_EQ(r.Links()[0]["message"], c.message);
  }
  // The quota the fake counts runs out: 429 RESOURCE_EXHAUSTED stops the run.
  // One connection: with two, the third link may be on its way when the second hears 429.
  FakeGoogle google(1, now_);
  std::vector<std::string> args = Args(google, Db() + "quota");
  args.insert(args.end(), {"--connections", "1"});
  const CliResult r = Run(args, LinkLines(0, 3));
  EXPECT_EQ(r.code, kExitOk);  // after a link Google took
  EXPECT_EQ(r.Outcomes(), (Outcomes{"accepted", "quota_exhausted", "not_sent"}));
}

TEST_F(CliGoogleTest, AKeyTheTokenEndpointRefusesStopsTheRun) {
  FakeGoogle google(200, now_);
  nlohmann::json key = nlohmann::json::parse(google.KeyJson());
  key["private_key"] = test::OtherRsaKey().privatePem;  // not the key the account has
  const CliResult r = Run(Args(google, Db(), key.dump()), LinkLines(0, 2));
  EXPECT_EQ(r.code, kExitRefused);
  EXPECT_EQ(r.Outcomes(), (Outcomes{"refused", "not_sent"}));
  EXPECT_NE(r.Links()[0]["message"].get<std::string>().find("Invalid JWT Signature"),
            std::string::npos);
  EXPECT_TRUE(google.Published().empty());
  EXPECT_EQ(google.Server().RequestCount(), 1u);
}

TEST_F(CliGoogleTest, AKeyFileThatIsNotUsableIsNamedAndNeverQuoted) {
  FakeGoogle google(200, now_);
  const nlohmann::json good = nlohmann::json::parse(google.KeyJson());
  const std::string secret = "SECRET-MARKER-0123";
  const auto with = [&](const char* field, const nlohmann::json& value) {
    nlohmann::json key = good;
    key[field] = value;
    return key.dump();
  };
  const struct {
    std::string content;
    std::string why;
  } cases[] = {
      {"{\"private_key\": \"" + secret + "\"", "is no JSON object"},
      {with("type", "authorized_user"), "has no \"type\": \"service_account\""},
      {with("client_email", secret), "has no \"client_email\""},
      {with("private_key", secret), "has no PEM \"private_key\""},
      {with("private_key",
            "-----BEGIN PRIVATE KEY-----\n" + secret + "\n-----END PRIVATE KEY-----\n"),
       "is no unencrypted RSA key"},
      {with("token_uri", "file:///" + secret), "has a \"token_uri\" that is no http"},
  };
  for (const auto& c : cases) {
    const std::string file = File("bad.json", c.content);
    const CliResult r = Run({"--links", "-", "--api", "none", "--google-key", file, "--db", Db()},
                            "http://www.example.com/x\n");
    EXPECT_EQ(r.code, kExitUsage) << c.why;
    EXPECT_NE(r.err.find("the Google service-account key " + file + " "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
  }
  const CliResult missing =
      Run({"--links", "-", "--api", "none", "--db", Db()}, "http://www.example.com/x\n");
  EXPECT_EQ(missing.code, kExitUsage);
  env_["QUORVEL_GOOGLE_KEY"] = (dir_ / "no-such-key.json").string();
  const CliResult absent =
      Run({"--links", "-", "--api", "none", "--db", Db()}, "http://www.example.com/x\n");
  EXPECT_EQ(absent.code, kExitUsage);
  EXPECT_NE(absent.err.find("cannot read the Google service-account key"), std::string::npos);
  EXPECT_EQ(google.Server().RequestCount(), 0u);
}

// Google's day ends at midnight US Pacific time: a spent quota is remembered until 08:00 UTC in
// winter and 07:00 UTC in summer, whatever the machine's zone.
TEST_F(CliGoogleTest, ASpentQuotaIsRememberedUntilPacificMidnight) {
  const struct {
    const char* season;
    std::int64_t spent;     // the run that meets the 429
    std::int64_t midnight;  // the next Pacific midnight, in UTC seconds
  } cases[] = {
      {"winter: 2026-12-14 08:00 UTC", 1797224400, 1797235200},
      {"summer: 2026-07-14 07:00 UTC", 1784005200, 1784012400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.season);
    const std::string db = Db() + c.season;
    now_ = c.spent;
    {
      // One accepted, then the quota: the run did what the day allowed (exit 0).
      FakeGoogle google(1, now_);
      const CliResult spent = Run(Args(google, db), LinkLines(0, 2));
      EXPECT_EQ(spent.code, kExitOk);
      EXPECT_EQ(spent.Summary()["quota_reached"], true) << spent.out;
    }
    const auto requests = [&](std::int64_t at) {
      now_ = at;
      FakeGoogle google(100, now_);
      const CliResult r = Run(Args(google, db), LinkLines(0, 2));
      return std::pair(r.code, google.Published().size());
    };
    EXPECT_EQ(requests(c.midnight - 1), std::pair(static_cast<int>(kExitQuota), std::size_t{0}));
    EXPECT_EQ(requests(c.midnight), std::pair(static_cast<int>(kExitOk), std::size_t{1}));
  }
}

}  // namespace
}  // namespace quorvel::cli
