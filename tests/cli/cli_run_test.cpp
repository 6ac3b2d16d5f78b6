// quorvel-push end to end in-process: exit codes and --json for each outcome, the history's
// skip rules, settings from info.ini and the environment, --quota and "history".
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/cli_fixture.h"
#include "engines/link_outcome.h"
#include "job/settings_file.h"
#include "support/temp_dir.h"
#if !defined(_WIN32)
#include "support/without_dac_override.h"
#endif
#include "text/encoding.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::Reply;
using Outcomes = std::vector<std::string>;

// Adds nothing to CliTest; these end-to-end cases use the fixture's Run, Db, File and the fields
// it reads (terminal_, language_, now_, env_, logBegunAt_).
class CliRunTest : public CliTest {};

// A reply marked to stall. In "a stall, then accepted" it is paired with --timeout 1, and two
// requests are counted: the stalled attempt ends at the timeout and a retry gets the API's own
// answer.
Reply Stall() {
  Reply r;
  r.stall = true;
  return r;
}

// Baidu's answer that `link` is not valid: no link this program sends is one it would call so.
Reply NotValid(const std::string& link, int remain) {
  return Reply::Ok(R"({"success":0,"remain":)" + std::to_string(remain) + R"(,"not_valid":[")" +
                   link + "\"]}");
}

// Each case gets a fresh fake API with its own quota and a database named after the case (Db() +
// name), so one case's accepts never make a later case skip its links.
TEST_F(CliRunTest, ExitCodeAndJsonForEachOutcome) {
  const std::string a = "http://www.example.com/a";
  const std::string b = "http://www.example.com/b";
  // One row per outcome. `requests` is how many requests the fake server must have seen in total,
  // retries included; `extra` adds flags after the common ones; `quotaReached` is the summary's
  // expected quota_reached flag.
  const struct {
    std::string name;
    std::string links;
    std::int64_t quota;
    std::vector<Reply> script;  // answers before the API's own
    std::string token;
    Outcomes outcomes;
    int code;
    int requests;
    std::vector<std::string> extra = {};
    bool quotaReached = false;
  } cases[] = {
      {"all accepted", a + "\n" + b + "\n", 10, {}, "good", {"accepted", "accepted"}, kExitOk, 2},
      {"not valid",
       "http://www.example.com/x\n" + a,
       10,
       {NotValid("http://www.example.com/x", 10)},
       "good",
       {"not_valid", "accepted"},
       kExitRefused,
       2},
      {"not same site",
       "http://other.com/x\n" + a,
       10,
       {},
       "good",
       {"not_same_site", "accepted"},
       kExitRefused,
       2},
      {"wrong token stops the run",
       a + "\n" + b,
       10,
       {},
       "bad",
       {"refused", "not_sent"},
       kExitRefused,
       1},
      // A quota used up by what the engine took is every night's lot, no failure.
      {"quota reaches 0",
       a + "\n" + b + "\nhttp://www.example.com/c",
       1,
       {},
       "good",
       {"accepted", "not_sent", "not_sent"},
       kExitOk,
       1,
       {},
       true},
      {"a refusal, then the quota reaches 0",
       "http://www.example.com/x\n" + a + "\n" + b,
       1,
       {NotValid("http://www.example.com/x", 1)},
       "good",
       {"not_valid", "accepted", "not_sent"},
       kExitRefused,
       2,
       {},
       true},
      // Spent before the engine took anything.
      {"over quota",
       a + "\n" + b,
       0,
       {},
       "good",
       {"quota_exhausted", "not_sent"},
       kExitQuota,
       1,
       {},
       true},
      {"5xx, then accepted",
       a,
       10,
       {Reply::Http("503 Busy", "")},
       "good",
       {"accepted"},
       kExitOk,
       2},
      {"5xx every time",
       a,
       10,
       {Reply::Http("500 Oops", ""), Reply::Http("502 Bad", ""), Reply::Http("504 Late", "")},
       "good",
       {"failed"},
       kExitRefused,
       3,
       {"--retries", "2"}},
      {"a stall, then accepted",
       a,
       10,
       {Stall()},
       "good",
       {"accepted"},
       kExitOk,
       2,
       {"--timeout", "1"}},
      {"a 200 that is no JSON", a, 10, {Reply::Ok("<html>")}, "good", {"failed"}, kExitRefused, 1},
  };
  // In the table, "5xx every time" with --retries 2 makes 3 requests (one plus two retries), while
  // "quota reaches 0" with quota 1 makes only 1: after it, remain is 0 and the rest are not_sent.
  for (const auto& c : cases) {
    FakeBaiduApi api(c.quota);
    // Scripted replies are queued in order and answer the first requests; later requests get the
    // fake API's normal answer.
    for (const Reply& r : c.script) api.ScriptNext(r);
    // The token is part of the API address; "bad" makes the fake answer as a wrong token, which
    // stops the run after its first request.
    std::vector<std::string> args = {"--links", "-",           "--api", api.Api(c.token),
                                     "--db",    Db() + c.name, "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliResult r = Run(args, c.links);
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
    EXPECT_EQ(r.Outcomes(), c.outcomes) << c.name;
    // The cast makes the comparison use the server's size_t count.
    EXPECT_EQ(api.Server().RequestCount(), static_cast<std::size_t>(c.requests)) << c.name;
    const nlohmann::json summary = r.Summary();
    EXPECT_EQ(summary["exit_code"], c.code) << c.name;
    // The summary's accepted count must match the expected outcome list, e.g. 1 for "a refusal,
    // then the quota reaches 0" ({"not_valid", "accepted", "not_sent"}).
    EXPECT_EQ(summary["accepted"],
              std::count(c.outcomes.begin(), c.outcomes.end(), std::string("accepted")))
        << c.name;
    // Only when the quota ran out must the summary also report remain as 0.
    EXPECT_EQ(summary["quota_reached"], c.quotaReached) << c.name;
    if (c.quotaReached) {
      EXPECT_EQ(summary["remain"], 0) << c.name;
    }
    // What a spent quota leaves says so; other stops are told in the "stopped" line.
    for (const nlohmann::json& link : r.Links()) {
      // Only not_sent lines carry this message. With a spent quota it names the quota. In the
      // wrong-token case the not_sent link's message is empty, since the stop is told elsewhere.
      if (link["outcome"] != "not_sent") continue;
      EXPECT_EQ(link["message"],
                c.quotaReached ? "left for the next run (the quota is used up)" : "")
          << c.name;
    }
  }
}

// The backoff doubles: 1000 ms after the first failure, 2000 ms after the second. r.sleeps lists
// the waits the run asked for, so the test checks them without waiting them out.
TEST_F(CliRunTest, RetriesWaitTheBackoffAndTheJsonCountsAttempts) {
  FakeBaiduApi api(10);
  // A 503 then a 429, then the fake's own acceptance: three attempts for one link.
  api.ScriptNext(Reply::Http("503 Busy", ""));
  api.ScriptNext(Reply::Http("429 Too Many Requests", ""));
  const CliResult r =
      Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--json"}, "http://www.example.com/a");
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.sleeps, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000),
                                                              std::chrono::milliseconds(2000)}));
  ASSERT_EQ(r.Links().size(), 1u);
  EXPECT_EQ(r.Links()[0]["attempts"], 3);
  // The quota of 10 drops only by the one accepted link; the two failed attempts spent none.
  EXPECT_EQ(r.Summary()["remain"], 9);
  // A Retry-After replaces the backoff.
  FakeBaiduApi asksToWait(10);
  // With Retry-After: 3 the only wait is 3 s, not the 1000 ms the backoff would have chosen.
  asksToWait.ScriptNext(Reply::Http("429 Too Many Requests", "", "Retry-After: 3\r\n"));
  const CliResult waited = Run({"--links", "-", "--api", asksToWait.Api(), "--db", Db(), "--json"},
                               "http://www.example.com/b");
  EXPECT_EQ(waited.Outcomes(), Outcomes{"accepted"});
  EXPECT_EQ(waited.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::seconds(3)});
}

TEST_F(CliRunTest, UsageAndNothingCollected) {
  FakeBaiduApi api(10);
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string message;
  } cases[] = {
      {"bad option", {"--nope"}, "", kExitUsage, "unknown option"},
      {"no source at all", {"--api", api.Api()}, "", kExitUsage, "nothing to collect"},
      {"no API", {"--links", "-"}, "http://www.example.com/a", kExitUsage, "no API address"},
      {"unreadable config",
       {"--config", (dir_ / "none.ini").string(), "--links", "-"},
       "",
       kExitUsage,
       "cannot read the settings file"},
      {"database that is a folder",
       {"--links", "-", "--api", api.Api(), "--db", dir_.string()},
       "http://www.example.com/a",
       kExitUsage,
       "(another file: --db PATH)"},
      {"empty input",
       {"--links", "-", "--api", api.Api(), "--db", Db()},
       "\n# only a comment\n",
       kExitNoLinks,
       "no link could be collected"},
      {"missing links file",
       {"--links", "/no/such/file", "--api", api.Api(), "--db", Db()},
       "",
       kExitNoLinks,
       "cannot read /no/such/file"},
  };
  // Each case must fail with its exit code and a message containing the expected words, checked by
  // substring so the rest of the wording may change.
  for (const auto& c : cases) {
    const CliResult r = Run(c.args, c.input);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
  // No case gets as far as sending: the bad-option, missing-API, database, empty-input and
  // missing-file errors all come before any request.
  EXPECT_EQ(api.Server().RequestCount(), 0u);
}

// now_ moves the run's clock by whole days from a fixed base, so the history's age rules are
// tested without waiting.
TEST_F(CliRunTest, HistorySkipsRecentAcceptsUnlessForcedOrOlder) {
  FakeBaiduApi api(100);
  const std::string links = LinkLines(0, 3) + "http://www.other.com/refused\n";
  // Returns the run's outcomes and how many requests that run alone made, taken as the difference
  // from the count before it.
  auto run = [&](std::int64_t day, std::vector<std::string> extra) {
    now_ = 1'700'000'000 + day * 86400;
    std::vector<std::string> args = {"--links", "-", "--api", api.Api(), "--db", Db(), "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::size_t before = api.Server().RequestCount();
    const CliResult r = Run(args, links);
    return std::pair(r.Outcomes(), api.Server().RequestCount() - before);
  };
  const Outcomes sentAll = {"accepted", "accepted", "accepted", "not_same_site"};
  const Outcomes skipped = {"skipped", "skipped", "skipped", "not_same_site"};
  // Re-sends go after the link never accepted.
  const Outcomes resentAll = {"not_same_site", "accepted", "accepted", "accepted"};
  // Day 0 sends all four, and the other-site link counts as a request too: it is sent, and the API
  // refuses it as not_same_site.
  EXPECT_EQ(run(0, {}), std::pair(sentAll, std::size_t{4}));
  // Only what was accepted is skipped; the refused link goes again.
  EXPECT_EQ(run(1, {}), std::pair(skipped, std::size_t{1}));
  // --force and --resubmit-after 0 both send every link again, with the one never accepted first,
  // so each makes 4 requests.
  EXPECT_EQ(run(1, {"--force"}), std::pair(resentAll, std::size_t{4}));
  EXPECT_EQ(run(1, {"--resubmit-after", "0"}), std::pair(resentAll, std::size_t{4}));
  EXPECT_EQ(run(7, {}), std::pair(skipped, std::size_t{1}));  // day 1's accepts, 6 days ago
  // The last accepts were made on day 1 (day 7 skipped them), 8 days before day 9, which is more
  // than 7, so all four go again.
  EXPECT_EQ(run(9, {"--resubmit-after", "7"}), std::pair(resentAll, std::size_t{4}));
  // --order source keeps the input order, so the re-send matches day 0's order and not
  // resentAll's.
  EXPECT_EQ(run(20, {"--resubmit-after", "7", "--order", "source"}),
            std::pair(sentAll, std::size_t{4}));
  // Another site's accepts do not count.
  FakeBaiduApi other(100, "www.other.com");
  const CliResult r = Run({"--links", "-", "--api", other.Api(), "--db", Db(), "--json"},
                          "http://www.other.com/p0\n");
  EXPECT_EQ(r.Outcomes(), Outcomes{"accepted"});

  // Every run in this test shares Db(), so the CSV holds all of their attempts.
  const CliResult csv = Run({"history", "--db", Db(), "--csv"});
  EXPECT_EQ(csv.code, kExitOk);
  // A header line, then one row per request: 4 (day 0), 1 (day 1), 4 (--force), 4
  // (--resubmit-after 0), 1 (day 7), 4 (day 9), 4 (day 20) and 1 (other site), 23 lines in all.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1 + 4 + 1 + 4 + 4 + 1 + 4 + 4 + 1);
  // The row shows the API address with the site, the link, the HTTP status, the outcome and the
  // engine, and ends in CRLF.
  EXPECT_NE(csv.out.find(",127.0.0.1/urls?site=www.example.com,http://www.example.com/p0,200,"
                         "accepted,,baidu,\r\n"),
            std::string::npos)
      << csv.out;
  EXPECT_EQ(csv.out.find("token"), std::string::npos);  // the token never reaches the history
}

TEST_F(CliRunTest, ATerminalGetsAProgressBarALogALinePerLinkSentAndOnePerReasonNotSent) {
  FakeBaiduApi api(10);
  // With a terminal the progress bar takes the place of per-link lines; the summary still goes to
  // stdout.
  terminal_ = true;
  const CliResult bar = Run({"--links", "-", "--api", api.Api(), "--db", Db()}, LinkLines(0, 2));
  // The bar is redrawn after a carriage return and is 30 marks wide, all filled at 2/2.
  EXPECT_NE(bar.err.find("\r[##############################] 2/2 "), std::string::npos) << bar.err;
  EXPECT_EQ(bar.err.find("accepted http"), std::string::npos);
  EXPECT_NE(bar.out.find("accepted                        2\n"), std::string::npos) << bar.out;
  // Without a terminal, each link sent gets its own line. The bad token refuses p0, p1 is folded
  // into a single not_sent line, and the stop reason follows.
  terminal_ = false;
  const CliResult lines =
      Run({"--links", "-", "--api", api.Api("bad"), "--db", Db(), "--force"}, LinkLines(0, 2));
  EXPECT_EQ(lines.err.find('\r'), std::string::npos);
  EXPECT_NE(lines.err.find("refused http://www.example.com/p0 (HTTP 401: token is not valid)\n"
                           "not_sent 1 link\n"
                           "quorvel-push: stopped: the API refused the request"),
            std::string::npos)
      << lines.err;

  // Hundreds of links left each night would bury the log: one line per reason, in the user's
  // language; --json keeps each link's object.
  const auto notSentLines = [](const std::string& err) {
    // Collects every stderr line that mentions not_sent, so the checks below can count how the
    // left links were reported.
    std::vector<std::string> found;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
      if (line.find("not_sent") != std::string::npos) found.push_back(line);
    }
    return found;
  };
  // --max 1 over four links (p2 to p5) sends one, and the other three are reported in one line
  // that gives the reason.
  const CliResult left = Run(
      {"--links", "-", "--api", api.Api(), "--db", Db() + "-left", "--max", "1"}, LinkLines(2, 6));
  EXPECT_EQ(notSentLines(left.err),
            std::vector<std::string>{"not_sent 3 links (left for the next run (--max 1))"})
      << left.err;
  language_ = Language::Chinese;
  // The same grouping in Chinese: with --max 2, two links are left and the count and reason are
  // translated.
  const CliResult chinese = Run(
      {"--links", "-", "--api", api.Api(), "--db", Db() + "-zh", "--max", "2"}, LinkLines(2, 6));
  EXPECT_EQ(notSentLines(chinese.err),
            std::vector<std::string>{"not_sent 2 个链接 (留到下次运行（--max 2）)"})
      << chinese.err;
  language_ = Language::English;
  // With --json each left link keeps its own not_sent object, and stderr gets no grouped line for
  // them.
  const CliResult json =
      Run({"--links", "-", "--api", api.Api(), "--db", Db() + "-json", "--max", "1", "--json"},
          LinkLines(2, 6));
  EXPECT_EQ(json.Outcomes(), (Outcomes{"accepted", "not_sent", "not_sent", "not_sent"}));
  EXPECT_TRUE(notSentLines(json.err).empty()) << json.err;
}

// What main holds for the log (a warning of missing CA certificates, met by the first https
// request: a sitemap's, read before the links are counted) follows the log's first line; where
// no such line is written it comes at once.
TEST_F(CliRunTest, WarningsHeldForTheLogFollowItsFirstLine) {
  // Each case names whether the log's first line is expected. logBegunAt_ records where in stderr
  // the held warnings were released.
  FakeBaiduApi api(10);
  const struct {
    std::vector<std::string> args;
    bool terminal;
    bool firstLine;
  } cases[] = {
      {{"--links", "-", "--api", api.Api(), "--db", Db()}, false, true},
      {{"--links", "-", "--api", api.Api(), "--db", Db(), "--dry-run"}, false, true},
      {{"--links", "-", "--api", api.Api(), "--db", Db()}, true, false},
      {{"history", "--db", Db()}, false, false},
      {{"--quota", "--api", api.Api()}, false, false},
  };
  for (const auto& c : cases) {
    terminal_ = c.terminal;
    // Cleared per case, so the size check below sees only this run's release.
    logBegunAt_.clear();
    const CliResult r = Run(c.args, LinkLines(0, 1));
    // Exactly one release per run, whichever command it is.
    ASSERT_EQ(logBegunAt_.size(), 1u) << r.err;
    if (c.firstLine) {
      // When a first line is written, all of stderr before the release point must be exactly that
      // line, including its newline.
      EXPECT_EQ(r.err.substr(0, logBegunAt_[0]),
                "quorvel-push 2023-11-15 06:13:20 CST (UTC+08:00): " +
                    std::string(c.args.back() == "--dry-run" ? "dry run" : "baidu") +
                    "; 1 links\n");
    } else {
      // A terminal run, "history" and "--quota" write no first line, so the held text is released
      // at offset 0.
      EXPECT_EQ(logBegunAt_[0], 0u) << r.err;
    }
  }
  terminal_ = false;
}

// The first run sends and records p0. The dry run over p0 to p2 then lists only p1 and p2 with
// their reasons, counts p0 as skipped, and sends nothing more.
TEST_F(CliRunTest, DryRunListsWithoutSending) {
  FakeBaiduApi api(10);
  ASSERT_EQ(Run({"--links", "-", "--api", api.Api(), "--db", Db()}, LinkLines(0, 1)).code, kExitOk);
  const CliResult r =
      Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--dry-run"}, LinkLines(0, 3));
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out,
            "http://www.example.com/p1\tundated\tnew, undated\n"
            "http://www.example.com/p2\tundated\tnew, undated\n");
  EXPECT_NE(r.err.find("2 to send, 1 skipped"), std::string::npos);
  EXPECT_EQ(api.Server().RequestCount(), 1u);
}

TEST_F(CliRunTest, WindowSettingsRunUnchangedAndTheEnvironmentCarriesTheToken) {
  FakeBaiduApi api(10);
  FakeBaiduApi fromEnvironment(10);
  FakeBaiduApi fromFlag(10);
  // The list page is served in GBK with one non-ASCII link. The collect rule in info.ini below
  // extracts both hrefs.
  Serve("/list.html", Gbk("<a href=\"/甲.html\">一</a> <a href=\"/b.html\">二</a>"));
  // No flags are given in the runs below: the collect URL, domain and API all come from this
  // info.ini in the test folder.
  File("info.ini", SettingsFileText({.collectUrl = SiteUrl("/list.html"),
                                     .mainDomain = "http://www.example.com",
                                     .webmasterApi = api.Api(),
                                     .dailyApi = "http://daily.invalid/",
                                     .collectRule = "<a href=\"(.*?)\">"}));
  const Outcomes two = {"accepted", "accepted"};
  EXPECT_EQ(Run({"--json"}).Outcomes(), two);
  ASSERT_EQ(api.Server().RequestCount(), 2u);
  // The page's link goes out in the one form every link takes, and the history keeps that.
  const auto requests = api.Server().Requests();
  // The non-ASCII link reaches the API percent-encoded, and the history lists it in that same
  // form.
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const test::RecordedRequest& q) {
    return q.body == "http://www.example.com/%E7%94%B2.html";
  }));
  const CliResult history = Run({"history"});
  EXPECT_NE(history.out.find("http://www.example.com/%E7%94%B2.html"), std::string::npos);

  // QUORVEL_API overrides info.ini's API, and --api overrides the environment. The first fake
  // stays at its 2 requests throughout.
  env_["QUORVEL_API"] = fromEnvironment.Api();
  EXPECT_EQ(Run({"--json", "--force"}).Outcomes(), two);
  EXPECT_EQ(fromEnvironment.Server().RequestCount(), 2u);
  EXPECT_EQ(Run({"--json", "--force", "--api", fromFlag.Api()}).Outcomes(), two);
  EXPECT_EQ(fromFlag.Server().RequestCount(), 2u);
  EXPECT_EQ(api.Server().RequestCount(), 2u);
}

#if !defined(_WIN32)
// A site folder this user cannot write to (a hosting panel's, say): the history goes to the
// user's state folder; with no such folder nothing is sent and the error names --db.
TEST_F(CliRunTest, AHistoryThatCannotGoBesideInfoIniGoesToTheUsersStateFolder) {
  FakeBaiduApi api(10);
  File("info.ini", SettingsFileText({.webmasterApi = api.Api()}));
  const std::filesystem::path home = test::MakeTempDir("quorvel-home-");
  ASSERT_FALSE(home.empty());
  // The folder beside info.ini loses its write bit, so the default history cannot be created
  // there.
  std::filesystem::permissions(
      dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  {
    // Everything in this block runs with the folder's permissions in force. The scope ends before
    // they are restored.
    const test::WithoutDacOverride asAUser;
    // With an empty HOME there is no state folder to fall back on: the run stops with a usage
    // error naming --db, and nothing is sent.
    env_["HOME"] = "";
    const CliResult nowhere = Run({"--links", "-", "--json"}, "http://www.example.com/a\n");
    EXPECT_EQ(nowhere.code, kExitUsage);
    EXPECT_NE(nowhere.err.find("--db"), std::string::npos) << nowhere.err;
    EXPECT_EQ(api.Server().RequestCount(), 0u);

    // With HOME set, the history is created under .local/state/quorvel, and "history" reads it
    // from there.
    env_["HOME"] = home.string();
    EXPECT_EQ(Run({"--links", "-", "--json"}, "http://www.example.com/a\n").Outcomes(),
              Outcomes{"accepted"});
    EXPECT_NE(Run({"history"}).out.find("http://www.example.com/a"), std::string::npos);
  }
  // Write permission comes back, so the checks and cleanup below can work on dir_.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::exists(home / ".local/state/quorvel/quorvel-history.db"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "quorvel-history.db"));
  // The error_code overload keeps a failed cleanup from throwing out of the test.
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}
#endif

#if !defined(_WIN32)
// Root's run left a history beside info.ini that another user may read but not write (a hosting
// panel's user): that user's reading commands read it where it is, and a push goes to the user's
// own state folder, saying so, and leaves root's history as it was.
TEST_F(CliRunTest, AHistoryAnotherUserMadeIsReadAndLeftAlone) {
  namespace fs = std::filesystem;
  FakeBaiduApi api(10);
  File("info.ini", SettingsFileText({.webmasterApi = api.Api()}));
  const fs::path beside = dir_ / "quorvel-history.db";
  // This run happens before any permission change, so it writes the history beside info.ini.
  ASSERT_EQ(Run({"--links", "-", "--json"}, "http://www.example.com/a\n").Outcomes(),
            Outcomes{"accepted"});
  // A snapshot of the rows, compared after the other user's push to show the file was not touched.
  const std::vector<AttemptRecord> rootRows = HistoryRows(beside.string());
  const fs::path home = test::MakeTempDir("quorvel-home-");
  ASSERT_FALSE(home.empty());
  const fs::path inState = home / ".local/state/quorvel/quorvel-history.db";
  env_["HOME"] = home.string();
  // Both the database and its folder become read-only before the block runs as the other user.
  fs::permissions(beside, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string links = "http://www.example.com/a\nhttp://www.example.com/c\n";
  {
    const test::WithoutDacOverride asAnotherUser;
    const CliResult history = Run({"history"});
    EXPECT_EQ(history.code, kExitOk) << history.err;
    EXPECT_NE(history.out.find("http://www.example.com/a"), std::string::npos) << history.out;
    // a is accepted in the read-only history, so only c is listed.
    const CliResult dryRun = Run({"--links", "-", "--dry-run"}, links);
    EXPECT_EQ(dryRun.code, kExitOk) << dryRun.err;
    EXPECT_EQ(dryRun.out, "http://www.example.com/c\tundated\tnew, undated\n");  // a: accepted
    const CliResult report = Run({"report", "--csv", (home / "report").string()});
    EXPECT_EQ(report.code, kExitOk) << report.err;
    // history, the dry run and report only read; none of them created the state-folder database.
    EXPECT_FALSE(fs::exists(inState));  // reading made nothing

    const CliResult push = Run({"--links", "-", "--json"}, links);
    EXPECT_EQ(push.code, kExitOk) << push.err;
    EXPECT_EQ(push.Outcomes(), (Outcomes{"accepted", "accepted"}));
    const std::size_t notice = push.err.find("is not this user's to write");
    ASSERT_NE(notice, std::string::npos) << push.err;
    EXPECT_LT(push.err.find("quorvel-push 2023-"), notice) << push.err;  // the log's first line
    // Cuts out the whole line holding the notice; it must name both the history beside info.ini
    // and the state-folder path it uses instead.
    const std::size_t start = push.err.rfind('\n', notice) + 1;
    const std::string line = push.err.substr(start, push.err.find('\n', notice) - start);
    EXPECT_NE(line.find(beside.string()), std::string::npos) << line;
    EXPECT_NE(line.find(inState.string()), std::string::npos) << line;
    // From now on the user's own history is the one read.
    EXPECT_NE(Run({"history"}).out.find("http://www.example.com/c"), std::string::npos);
  }
  fs::permissions(dir_, fs::perms::owner_all);
  // Root's history still has exactly the rows it had before the other user's commands.
  EXPECT_EQ(HistoryRows(beside.string()), rootRows);
  EXPECT_EQ(HistoryRows(inState.string()).size(), 2u);
  std::error_code ec;
  fs::remove_all(home, ec);
}

// A --db in a folder that is not there: the folder is made, parents too, or refused in words.
TEST_F(CliRunTest, AGivenHistoryFolderIsMadeOrRefused) {
  namespace fs = std::filesystem;
  FakeBaiduApi api(10);
  // Two folders that do not exist; the run creates both before writing h.db.
  const fs::path made = dir_ / "new" / "deeper" / "h.db";
  const CliResult r = Run({"--links", "-", "--api", api.Api(), "--db", made.string(), "--json"},
                          "http://www.example.com/a\n");
  EXPECT_EQ(r.Outcomes(), Outcomes{"accepted"}) << r.err;
  EXPECT_TRUE(fs::exists(made));
  fs::create_directories(dir_ / "locked");
  // A folder that cannot be written to, so its missing child x cannot be made.
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  {
    const test::WithoutDacOverride asAUser;
    const CliResult refused =
        Run({"--links", "-", "--api", api.Api(), "--db", (dir_ / "locked/x/h.db").string()},
            "http://www.example.com/b\n");
    EXPECT_EQ(refused.code, kExitUsage);
    // The message names the first folder that could not be made (locked/x), not the file.
    EXPECT_NE(refused.err.find("cannot make the folder " + (dir_ / "locked/x").string() +
                               " for the history (--db)"),
              std::string::npos)
        << refused.err;
  }
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  // Only the first link was sent; the refused history stopped the second run before any request.
  EXPECT_EQ(api.Server().RequestCount(), 1u);
}
#endif

// The quota is asked with a body of "*", and the fake's remain stays at 42, so asking spends
// nothing.
TEST_F(CliRunTest, QuotaAsksWithoutSpending) {
  FakeBaiduApi api(42);
  const CliResult r = Run({"--quota", "--api", api.Api()});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, "remaining quota: 42\n");
  EXPECT_EQ(api.Remain(), 42);
  ASSERT_EQ(api.Server().RequestCount(), 1u);
  EXPECT_EQ(api.Server().Requests()[0].body, "*");
  const CliResult json = Run({"--quota", "--json", "--api", api.Api()});
  EXPECT_EQ(nlohmann::json::parse(json.out)["remain"], 42);
  // A wrong token on the quota request exits as refused and reports that the token is not valid.
  const CliResult refused = Run({"--quota", "--api", api.Api("bad")});
  EXPECT_EQ(refused.code, kExitRefused);
  EXPECT_NE(refused.err.find("token is not valid"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::cli
