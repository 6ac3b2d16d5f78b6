// IndexNow end to end in-process: the requests a loopback IndexNow server receives (body, header,
// grouping by host, split at 10,000), each reply's outcome, 429 and Retry-After, both engines in
// one run, and "indexnow-key".
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <regex>

#include "cli/cli_fixture.h"
#include "engines/link_outcome.h"
#include "history/history.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::Reply;
using Outcomes = std::vector<std::string>;
using std::chrono::milliseconds;

// Thirty-two lower-case hex characters, inside the 8-to-128 bound the key check enforces; it is
// both the key sent in every body and what a key file must hold for the host to be sent to.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Answers the scripted replies first, then 200 with an empty body.
class FakeIndexNow {
 public:
  // The handler runs on the server's threads, so the script is read under mutex_; each request
  // pops the oldest scripted reply, and once the script is empty every request gets 200 with no
  // body, which the engine counts as accepted.
  FakeIndexNow()
      : server_([this](const test::RecordedRequest&) {
          std::lock_guard lock(mutex_);
          if (script_.empty()) return Reply::Http("200 OK", "");
          Reply next = script_.front();
          script_.pop_front();
          return next;
        }) {}
  // Replies are answered in the order they were scripted, so they must all be queued before the
  // run that should meet them.
  void ScriptNext(Reply reply) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
  }
  std::string Endpoint() const { return server_.Url("/indexnow"); }
  // One entry per recorded request, in arrival order; parse is told not to throw, so a body that
  // is no JSON becomes a discarded value and fails the comparison instead of aborting the test.
  std::vector<nlohmann::json> Bodies() const {
    std::vector<nlohmann::json> bodies;
    for (const test::RecordedRequest& r : server_.Requests())
      bodies.push_back(nlohmann::json::parse(r.body, nullptr, false));
    return bodies;
  }
  test::LoopbackServer& Server() { return server_; }

 private:
  // Shared by the server's handler threads and ScriptNext, which runs on the test's thread.
  std::mutex mutex_;
  std::deque<Reply> script_;
  test::LoopbackServer server_;  // last: its threads stop before the state above goes
};

class CliIndexNowTest : public CliTest {
 protected:
  // Links come from standard input and "--api none" leaves IndexNow as the only engine, so each
  // summary and link belongs to it.
  std::vector<std::string> IndexNowArgs(const FakeIndexNow& api, const std::string& db) const {
    return {"--links",      "-",    "--api", "none",  "--indexnow-key", kKey, "--indexnow-endpoint",
            api.Endpoint(), "--db", db,      "--json"};
  }
};

// The links in the order the JSON output lists them, which is the order they were sent in.
std::vector<std::string> Shown(const CliResult& r) {
  std::vector<std::string> links;
  for (const nlohmann::json& link : r.Links()) links.push_back(link["link"]);
  return links;
}

TEST_F(CliIndexNowTest, OnePostPerHostWithTheJsonBodyIndexNowWants) {
  const std::string a1 = "http://www.example.com/1";
  const std::string b1 = "https://Blog.Example.com/1";
  const std::string b1Normal = "https://blog.example.com/1";
  const std::string a2 = "http://www.example.com/2";
  const std::string b2 = "https://blog.example.com:8443/2";
  const std::string bad = "ftp://www.example.com/3";
  // Two runs, without and then with a key location; each gets its own history (the db name ends in
  // the location's length), so the second does not skip what the first accepted.
  for (const std::string location : {"", "https://www.example.com/keys/key.txt"}) {
    FakeIndexNow api;
    std::vector<std::string> args = IndexNowArgs(api, Db() + std::to_string(location.size()));
    // A location given is copied into every host's body as keyLocation.
    if (!location.empty()) args.insert(args.end(), {"--indexnow-key-location", location});
    // Five input lines; the third, the ftp one, is reported and dropped, which leaves four links.
    const CliResult r = Run(args, a1 + "\n" + b1 + "\n" + bad + "\n" + a2 + "\n" + b2 + "\n");
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // The ftp link is no link at all: said, and never sent.
    EXPECT_NE(r.err.find("line 3: not an http(s) address: " + bad), std::string::npos) << r.err;
    // Each host's links together, in the order the hosts first appear, the host lower-cased.
    EXPECT_EQ(Shown(r), (std::vector<std::string>{a1, a2, b1Normal, b2}));
    // The dropped ftp line has no outcome at all, so exactly four entries remain.
    EXPECT_EQ(r.Outcomes(), (Outcomes{"accepted", "accepted", "accepted", "accepted"}));
    const std::vector<test::RecordedRequest> requests = api.Server().Requests();
    // Two hosts, two POSTs: the 8443 port does not split blog.example.com into a host of its own.
    ASSERT_EQ(requests.size(), 2u);
    for (const test::RecordedRequest& request : requests) {
      EXPECT_EQ(request.requestLine, "POST /indexnow HTTP/1.1");
      EXPECT_EQ(request.Header("Content-Type"), "application/json; charset=utf-8");
    }
    // The host field has no port, and each urlList keeps its links in input order with the host
    // lower-cased.
    nlohmann::json first = {{"host", "www.example.com"}, {"key", kKey}, {"urlList", {a1, a2}}};
    nlohmann::json second = {
        {"host", "blog.example.com"}, {"key", kKey}, {"urlList", {b1Normal, b2}}};
    // The chained assignment gives both bodies the same keyLocation.
    if (!location.empty()) first["keyLocation"] = second["keyLocation"] = location;
    EXPECT_EQ(api.Bodies(), (std::vector<nlohmann::json>{first, second}));
    EXPECT_EQ(r.Summary()["engine"], "indexnow");
    // The site the summary names is the endpoint's host and path.
    EXPECT_EQ(r.Summary()["site"], "127.0.0.1/indexnow");
  }
}

// LinkLines(0, 10001) gives p0 to p10000 of one host, one more than a body may hold.
TEST_F(CliIndexNowTest, MoreThanTenThousandLinksOfAHostAreSplit) {
  FakeIndexNow api;
  constexpr int kLinks = 10'001;
  const CliResult r = Run(IndexNowArgs(api, Db()), LinkLines(0, kLinks));
  EXPECT_EQ(r.code, kExitOk) << r.err;
  const std::vector<nlohmann::json> bodies = api.Bodies();
  // The first body takes p0 to p9999, exactly 10,000 links, and the second takes only p10000.
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["urlList"].size(), 10'000u);
  EXPECT_EQ(bodies[1]["urlList"], nlohmann::json::array({"http://www.example.com/p10000"}));
  EXPECT_EQ(bodies[0]["urlList"].back(), "http://www.example.com/p9999");
  // Accepted counts links, not requests: all 10,001 over the two bodies.
  EXPECT_EQ(r.Summary()["accepted"], kLinks);
}

// Each case scripts the replies for one link and gives the outcome, the message, the exit code and
// how many requests the server should see.
TEST_F(CliIndexNowTest, EachReplyHasItsOutcomeAndExitCode) {
  const struct {
    std::vector<Reply> script;
    std::string outcome;
    std::string message;
    int code;
    int requests;
  } cases[] = {
      {{Reply::Http("200 OK", "")}, "accepted", "", kExitOk, 1},
      {{Reply::Http("202 Accepted", "")},
       "accepted",
       "received; the key is yet to be checked",
       kExitOk,
       1},
      {{Reply::Http("400 Bad Request", "")}, "refused", "HTTP 400: bad request", kExitRefused, 1},
      {{Reply::Http("403 Forbidden", R"({"code":"UserForbiddedToAccessSite","message":"no key"})")},
       "refused",
       "HTTP 403: the key is not valid (no key)",
       kExitRefused,
       1},
      {{Reply::Http("422 Unprocessable Entity", "")},
       "refused",
       "HTTP 422: the links do not match the host or the key",
       kExitRefused,
       1},
      {{Reply::Http("429 Too Many Requests", ""), Reply::Http("429 Too Many Requests", ""),
        Reply::Http("429 Too Many Requests", ""), Reply::Http("429 Too Many Requests", "")},
       "failed",
       "HTTP 429: too many requests",
       kExitRefused,
       4},
  };
  // Each case has its own server and history (the db name holds the case's outcome and message),
  // so no case skips a link another accepted.
  for (const auto& c : cases) {
    FakeIndexNow api;
    for (const Reply& reply : c.script) api.ScriptNext(reply);
    const CliResult r = Run(IndexNowArgs(api, Db() + c.outcome + c.message), "http://a.com/x\n");
    EXPECT_EQ(r.code, c.code) << c.message << r.err;
    ASSERT_EQ(r.Links().size(), 1u) << c.message;
    EXPECT_EQ(r.Links()[0]["outcome"], c.outcome) << c.message;
    // A plain 200 leaves the message empty; a 403 body's own message shows in parentheses after
    // the words.
    EXPECT_EQ(r.Links()[0]["message"], c.message);
    EXPECT_EQ(r.Links()[0]["engine"], "indexnow");
    // Only 429 is tried again: the four scripted 429s are all used, after which the link is failed
    // rather than refused, and the unscripted 200 behind them is never reached.
    EXPECT_EQ(api.Server().RequestCount(), static_cast<std::size_t>(c.requests)) << c.message;
  }
}

// Four waiting replies, then the unscripted 200 that accepts on the fifth attempt.
TEST_F(CliIndexNowTest, TooManyRequestsWaitsTheBackoffOrTheRetryAfterThenSends) {
  FakeIndexNow api;
  api.ScriptNext(Reply::Http("429 Too Many Requests", ""));
  api.ScriptNext(Reply::Http("429 Too Many Requests", "", "Retry-After: 7\r\n"));
  api.ScriptNext(Reply::Http("429 Too Many Requests", "", "Retry-After: 86400\r\n"));
  // 30 s after the test's clock.
  api.ScriptNext(Reply::Http("503 Busy", "", "Retry-After: Tue, 14 Nov 2023 22:13:50 GMT\r\n"));
  std::vector<std::string> args = IndexNowArgs(api, Db());
  // Four retries allow five attempts, just enough to reach the 200 after the four scripted waits.
  args.insert(args.end(), {"--retries", "4"});
  const CliResult r = Run(args, "http://a.com/x\n");
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.Outcomes(), Outcomes{"accepted"});
  // The first 429 has no Retry-After and waits the 1 s backoff; 7 s is taken as given; 86,400 s is
  // cut to 300,000 ms; and the date, 30 s after the clock, becomes 30,000 ms.
  EXPECT_EQ(r.Links()[0]["attempts"], 5);
  // The backoff, then the server's own wait, capped at 5 minutes.
  EXPECT_EQ(r.sleeps, (std::vector<milliseconds>{milliseconds(1000), milliseconds(7000),
                                                 milliseconds(300'000), milliseconds(30'000)}));
  // Every attempt is in the history, with the engine.
  const std::vector<AttemptRecord> rows = HistoryRows(Db());
  // One history row per attempt: four failed, then the accepted one.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.front().outcome, "failed");
  EXPECT_EQ(rows.back().outcome, "accepted");
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(),
                          [](const AttemptRecord& a) { return a.engine == "indexnow"; }));
}

// Both engines read the same three links, p0 to p2, in one run.
TEST_F(CliIndexNowTest, BothEnginesInOneRunEachWithItsOwnOutcomesHistoryAndSummary) {
  FakeBaiduApi baidu(1);  // the quota runs out after the first link
  FakeIndexNow indexNow;
  const std::vector<std::string> args = {"--links",
                                         "-",
                                         "--api",
                                         baidu.Api(),
                                         "--indexnow-key",
                                         kKey,
                                         "--indexnow-endpoint",
                                         indexNow.Endpoint(),
                                         "--db",
                                         Db(),
                                         "--json"};
  const CliResult r = Run(args, LinkLines(0, 3));
  EXPECT_EQ(r.code, kExitOk) << r.err;
  std::map<std::string, Outcomes> byEngine = r.OutcomesByEngine();
  // Baidu accepts p0 and spends its quota of one, so p1 and p2 are never sent; IndexNow accepts
  // all three.
  EXPECT_EQ(byEngine["baidu"], (Outcomes{"accepted", "not_sent", "not_sent"}));
  EXPECT_EQ(byEngine["indexnow"], (Outcomes{"accepted", "accepted", "accepted"}));
  // IndexNow needs a single body, since all three links share one host.
  ASSERT_EQ(indexNow.Bodies().size(), 1u);
  EXPECT_EQ(indexNow.Bodies()[0]["urlList"].size(), 3u);
  // One summary per engine, Baidu's first; a quota that runs out still leaves exit code 0.
  const std::vector<nlohmann::json> summaries = r.Summaries();
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0]["engine"], "baidu");
  EXPECT_EQ(summaries[0]["exit_code"], kExitOk);
  EXPECT_EQ(summaries[0]["quota_reached"], true);
  EXPECT_EQ(summaries[0]["accepted"], 1);
  EXPECT_EQ(summaries[1]["engine"], "indexnow");
  EXPECT_EQ(summaries[1]["exit_code"], kExitOk);
  EXPECT_EQ(summaries[1]["quota_reached"], false);
  EXPECT_EQ(summaries[1]["accepted"], 3);

  // The next run skips what each engine accepted: IndexNow has nothing left to send, and Baidu's
  // quota is remembered as spent for the rest of its day.
  const CliResult again = Run(args, LinkLines(0, 3));
  EXPECT_EQ(again.code, kExitQuota);  // spent when the run began
  byEngine.clear();
  for (const nlohmann::json& link : again.Links())
    byEngine[link["engine"]].push_back(link["outcome"]);
  // p0 is skipped as already accepted; p1 and p2 are not sent because the history already shows
  // the quota spent.
  EXPECT_EQ(byEngine["baidu"], (Outcomes{"skipped", "not_sent", "not_sent"}));
  // Still only the first run's request: the spent quota is known without asking the API.
  EXPECT_EQ(baidu.Server().RequestCount(), 1u);
  EXPECT_EQ(byEngine["indexnow"], (Outcomes{"skipped", "skipped", "skipped"}));
  // Nothing was left for IndexNow, so no new body went out.
  EXPECT_EQ(indexNow.Server().RequestCount(), 1u);

  // People see one table per engine.
  const CliResult table = Run({"--links", "-", "--api", baidu.Api(), "--indexnow-key", kKey,
                               "--indexnow-endpoint", indexNow.Endpoint(), "--db", Db(), "--force"},
                              LinkLines(5, 6));
  // The text output opens each engine's table with its name and site in parentheses, followed by
  // its outcome rows.
  EXPECT_NE(table.out.find("baidu (127.0.0.1/urls?site=www.example.com)\naccepted"),
            std::string::npos)
      << table.out;
  // The IndexNow count stands in a padded column after the outcome's name.
  EXPECT_NE(table.out.find("indexnow (127.0.0.1/indexnow)\naccepted                        1\n"),
            std::string::npos)
      << table.out;
  // The log line for each link starts with its engine's name.
  EXPECT_NE(table.err.find("indexnow: accepted http://www.example.com/p5\n"), std::string::npos)
      << table.err;
}

TEST_F(CliIndexNowTest, NothingGoesToAHostWhoseKeyFileDoesNotHoldTheKey) {
  // Each host's key file is named after the key and sits at that host's root; blog's keeps its
  // 8443 port.
  const std::string www = std::string("https://www.example.com/") + kKey + ".txt";
  const std::string blog = std::string("https://blog.example.com:8443/") + kKey + ".txt";
  const struct {
    std::string name;
    int status;
    std::string body;   // of www's key file; blog's holds the key
    std::string found;  // what the message says was found; empty: the key was there
  } cases[] = {
      {"the key", 200, std::string(kKey) + "\r\n", ""},
      {"the key, blanks after it", 200, std::string(kKey) + " \t\nmore", ""},
      {"missing", 404, "not here", "answered HTTP 404"},
      {"server error", 503, kKey, "answered HTTP 503"},
      {"another key", 200, "abcdefabcdef\n", "holds \"abcdefabcdef\" instead of the key"},
      {"empty", 200, "", "holds no key (its first line is empty)"},
      {"a page, cut and made safe", 200, "<html>\x1b[31m\xe4\xbd\xa0" + std::string(60, 'x'),
       // The first 40 bytes: 14 of markup, escape and one Chinese character, then 26 of "x".
       "holds \"<html>?[31m???" + std::string(26, 'x') + "...\" instead of the key"},
  };
  // Each case has its own history, named after the case, and a fresh server.
  for (const auto& c : cases) {
    FakeIndexNow api;
    // Only www's key file takes the case's body and status; blog's is left holding the key.
    Serve(KeyFilePath(www), c.body, c.status);
    const CliResult r = Run(IndexNowArgs(api, Db() + c.name),
                            "http://www.example.com/1\nhttps://blog.example.com:8443/2\n");
    // Each host's file at its root, asked once before its first request.
    EXPECT_EQ(KeyFilesAsked(), (std::vector<std::string>{www, blog})) << c.name;
    ASSERT_EQ(r.Links().size(), 2u) << c.name << r.err;
    // Blog's link is accepted in every case: one host's bad key file does not hold back another
    // host.
    EXPECT_EQ(r.Links()[1]["outcome"], "accepted") << c.name;
    // A file is taken when its first line is the key, with trailing blanks allowed, as the CRLF
    // and the tab cases show.
    if (c.found.empty()) {
      EXPECT_EQ(r.Links()[0]["outcome"], "accepted") << c.name;
      EXPECT_EQ(api.Bodies().size(), 2u) << c.name;
    } else {
      // Refused, not failed, and the message names both the file and the host that got nothing.
      EXPECT_EQ(r.Links()[0]["outcome"], "refused") << c.name;
      EXPECT_EQ(r.Links()[0]["message"],
                "the key file " + www + " " + c.found + "; nothing was sent for www.example.com")
          << c.name;
      // Only blog's body reached the server.
      ASSERT_EQ(api.Bodies().size(), 1u) << c.name;
      EXPECT_EQ(api.Bodies()[0]["host"], "blog.example.com") << c.name;
      EXPECT_EQ(r.code, kExitRefused) << c.name;
    }
    // Emptied so the next case's list of asked files starts afresh.
    ClearKeyFilesAsked();
  }
}

// Given a key location, only that address is asked, not the host root; its wrong content refuses
// the link before any request reaches IndexNow.
TEST_F(CliIndexNowTest, AKeyLocationGivenIsWhereTheKeyIsChecked) {
  FakeIndexNow api;
  const std::string location = "https://www.example.com/keys/key.txt";
  std::vector<std::string> args = IndexNowArgs(api, Db());
  args.insert(args.end(), {"--indexnow-key-location", location});
  Serve(KeyFilePath(location), "wrong-key-here");
  const CliResult r = Run(args, "http://www.example.com/1\n");
  EXPECT_EQ(KeyFilesAsked(), std::vector<std::string>{location});
  EXPECT_EQ(r.Outcomes(), Outcomes{"refused"});
  EXPECT_EQ(api.Server().RequestCount(), 0u);
}

TEST_F(CliIndexNowTest, TheKeyComesFromTheEnvironmentAndIsChecked) {
  FakeIndexNow api;
  // The run sees env_, so the key comes from the environment alone, with no --indexnow-key given.
  env_["QUORVEL_INDEXNOW_KEY"] = kKey;
  const CliResult r = Run({"--links", "-", "--api", "none", "--indexnow-endpoint", api.Endpoint(),
                           "--db", Db(), "--json"},
                          "http://a.com/x\n");
  EXPECT_EQ(r.code, kExitOk) << r.err;
  ASSERT_EQ(api.Bodies().size(), 1u);
  // The body carries the key exactly as the environment gave it.
  EXPECT_EQ(api.Bodies()[0]["key"], kKey);

  const struct {
    std::vector<std::string> args;
    std::string environmentKey;
    std::string message;
  } cases[] = {
      {{"--indexnow-key", "short"}, "", "the IndexNow key of --indexnow-key must be 8 to 128"},
      {{"--indexnow-key", "abcd_1234"}, "", "the IndexNow key of --indexnow-key must be"},
      {{}, "bad key!", "the IndexNow key of QUORVEL_INDEXNOW_KEY must be"},
      {{"--indexnow-key", kKey, "--indexnow-endpoint", "ftp://x/"},
       "",
       "the address of --indexnow-endpoint is no well-formed"},
      {{"--indexnow-key", kKey, "--indexnow-key-location", "key.txt"},
       "",
       "the address of --indexnow-key-location is no well-formed"},
      {{"--indexnow-key-location", "https://a.com/k.txt"}, "", "need an IndexNow key"},
      {{}, "", "no API address"},
  };
  // Each case sets the variable afresh, so the key from an earlier case does not carry over.
  for (const auto& c : cases) {
    env_["QUORVEL_INDEXNOW_KEY"] = c.environmentKey;
    std::vector<std::string> args = {"--links", "-", "--api", "none", "--db", Db()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult bad = Run(args, "http://a.com/x\n");
    // Every bad setting is a usage error, reported before any link is read or sent.
    EXPECT_EQ(bad.code, kExitUsage) << c.message;
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << c.message << ": " << bad.err;
  }
  // Only the first, valid run ever reached the server.
  EXPECT_EQ(api.Server().RequestCount(), 1u);
}

TEST_F(CliIndexNowTest, IndexNowKeyPrintsAKeyAndItsFile) {
  const CliResult text = Run({"indexnow-key"});
  EXPECT_EQ(text.code, kExitOk);
  std::smatch m;
  // Anchored at the start: three lines, each holding a 32-hex key, with the key file named after
  // the key plus ".txt".
  ASSERT_TRUE(std::regex_search(text.out, m,
                                std::regex("^key:       ([0-9a-f]{32})\n"
                                           "key file:  ([0-9a-f]{32})\\.txt\n"
                                           "content:   ([0-9a-f]{32})\n")))
      << text.out;
  // All three captures are the same key: the file's name and its content are both the key.
  EXPECT_EQ(m[1], m[2]);
  EXPECT_EQ(m[1], m[3]);
  // The text output also shows the --indexnow-key option carrying that key.
  EXPECT_NE(text.out.find("--indexnow-key " + m[1].str()), std::string::npos);

  const CliResult json = Run({"indexnow-key", "--json"});
  const nlohmann::json key = nlohmann::json::parse(json.out);
  const std::string value = key["key"];
  EXPECT_TRUE(std::regex_match(value, std::regex("[0-9a-f]{32}"))) << value;
  // A second call gives a different key, so a key is made anew on each call.
  EXPECT_NE(value, m[1].str());
  EXPECT_EQ(key["key_file"], value + ".txt");
  EXPECT_EQ(key["content"], value);
}

}  // namespace
}  // namespace quorvel::cli
