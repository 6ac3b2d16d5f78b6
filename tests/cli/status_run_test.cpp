/*
 * Checks RunInspections, which asks an engine for each link's index state within daily limits and
 * reports each answer as a text or JSON line. It keeps answers, learnt values, engine state and a
 * run record in the history, and these decide which links the next run asks first. It also checks
 * Pacer, which spaces call starts to a per-minute limit. TableInspector answers from a map and
 * records each link it is asked. The fixture's steady clock moves only when something sleeps, so
 * waits take no real time, and the wall clock is the settable now_.
 */
#include "cli/status_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/pacer.h"
#include "cli/status_report.h"
#include "support/temp_dir.h"

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int64_t kNow = 1'797'163'200;  // 2026-12-13T12:00:00Z, 04:00 in Pacific time

// An engine that reports index state and whose quota day follows Pacific time, so a spent day
// lasts until midnight in that zone.
const EngineDescription kPagedEngine{.name = "google",
                                     .section = "Google Indexing API",
                                     .quotaDay = kPacificDay,
                                     .tellsIndex = true};

// An engine that answers from a table and counts its calls; unlisted links are not indexed.
class TableInspector : public Inspector {
 public:
  explicit TableInspector(InspectionLimits limits) : Inspector(kPagedEngine), limits_(limits) {}
  std::string Site() const override { return "site"; }
  InspectionLimits Limits() const override { return limits_; }
  // Each link is recorded under the mutex, since runs with several connections may call from
  // several threads. A link with no table entry answers 200, not indexed.
  InspectResult Inspect(const Link& link, KeptConnection* /*connection*/) const override {
    std::lock_guard lock(mutex_);
    asked_.push_back(link.shown);
    if (const auto it = results_.find(link.shown); it != results_.end()) return it->second;
    return {.httpStatus = 200,
            .answer = {.state = IndexState::NotIndexed,
                       .fields = {{"verdict", "NEUTRAL"}, {"coverage", "Discovered"}}}};
  }
  // Gives the same learnt value on every run. The history keeps it, and a later run hands it back
  // through Recall.
  std::map<std::string, std::string> Learnt() const override { return {{"property:h", "p"}}; }
  void Recall(const std::map<std::string, std::string>& learnt) override { recalled_ = learnt; }

  // Left public so the tests can set answers and read what was asked and recalled.
  std::map<std::string, InspectResult> results_;
  mutable std::vector<std::string> asked_;
  std::map<std::string, std::string> recalled_;

 private:
  InspectionLimits limits_;
  mutable std::mutex mutex_;
};

std::vector<Link> Links(int count) {
  std::vector<Link> links;
  for (int i = 0; i < count; ++i) {
    const std::string link = "https://h/" + std::to_string(i);
    links.push_back({.sent = link, .shown = link});
  }
  return links;
}

class StatusRunTest : public ::testing::Test {
 protected:
  StatusRunTest() : dir_(test::MakeTempDir("quorvel-status-")) {
    std::string error;
    history_ = History::Open((dir_ / "h.db").string(), error);
  }
  ~StatusRunTest() override {
    history_.reset();
    fs::remove_all(dir_);
  }

  // Clears both output streams first, so each check reads only the last run. Each run gets a new
  // RunStop and a reporter in text or JSON, as options.json says.
  StatusPart Run(Inspector& inspector, const std::vector<Link>& links, CliOptions options = {}) {
    out_.str("");
    err_.str("");
    CliContext ctx{.in = in_,
                   .out = out_,
                   .err = err_,
                   .now = [this] { return now_; },
                   // The sending threads sleep and read the clock alike.
                   .sleep =
                       [this](std::chrono::milliseconds wait) {
                         // The steady clock moves by exactly what each sleep asks, counted in
                         // steady_clock ticks. The atomic add keeps concurrent sleeps from losing
                         // time.
                         clockTicks_ += std::chrono::steady_clock::duration(wait).count();
                       },
                   .backoff = [](int) { return std::chrono::milliseconds(0); },
                   .steadyNow =
                       [this] {
                         return std::chrono::steady_clock::time_point(
                             std::chrono::steady_clock::duration(clockTicks_.load()));
                       }};
    StatusReporter reporter(out_, err_, options.json);
    RunStop stop;
    return RunInspections(inspector, links, *history_, reporter, options, ctx, stop);
  }

  // Parses each output line as one JSON object, so it is only used after a run with options.json
  // set.
  std::vector<nlohmann::json> JsonLines() const {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  fs::path dir_;
  std::unique_ptr<History> history_;
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::int64_t now_ = kNow;
  std::atomic<std::chrono::steady_clock::rep> clockTicks_{0};
};

TEST_F(StatusRunTest, AnswersAreToldKeptAndOrderTheNextRunNeverAskedFirst) {
  TableInspector google({});
  google.results_["https://h/1"] = {
      .httpStatus = 200,
      .answer = {.state = IndexState::Indexed,
                 .fields = {{"verdict", "PASS"}, {"coverage", "Submitted and indexed"}},
                 .lastCrawl = kNow - 100}};
  google.results_["https://h/2"] = {
      .httpStatus = 503,
      .answer = {.why = "the server failed", .reason = FailureReason::Http},
      .mayRetry = true};
  CliOptions options;
  options.json = true;
  options.retries = 1;
  const StatusPart part = Run(google, Links(3), options);
  // Link 2 keeps failing with 503 and stays unknown, which makes the whole run exit as refused.
  EXPECT_EQ(part.exitCode, kExitRefused);  // one page's state stayed unknown
  // The history holds nothing learnt yet, so the first run recalls an empty map.
  EXPECT_EQ(google.recalled_, (std::map<std::string, std::string>{}));
  const std::vector<nlohmann::json> lines = JsonLines();
  // One line for each link, in link order, then a summary line.
  ASSERT_EQ(lines.size(), 4U) << out_.str();
  EXPECT_EQ(lines[0]["index"], "not_indexed");
  EXPECT_EQ(lines[0]["coverage"], "Discovered");
  EXPECT_EQ(lines[1]["link"], "https://h/1");
  EXPECT_EQ(lines[1]["index"], "indexed");
  EXPECT_EQ(lines[1]["verdict"], "PASS");
  EXPECT_EQ(lines[2]["index"], "unknown");
  EXPECT_EQ(lines[2]["reason"], "http");
  EXPECT_EQ(lines[3]["summary"]["indexed"], 1);
  EXPECT_EQ(lines[3]["summary"]["not_indexed"], 1);
  EXPECT_EQ(lines[3]["summary"]["unknown"], 1);
  EXPECT_EQ(google.asked_.size(), 4U);  // the failing one tried again once

  // Kept: the answers (the unknown one is no answer), what the engine learnt, the run's end.
  std::unordered_map<std::string, IndexRecord> latest;
  std::string error;
  ASSERT_TRUE(history_->LatestIndex("google", "site", latest, error)) << error;
  // Only the two real answers are kept; link 2's unknown state is not.
  ASSERT_EQ(latest.size(), 2U);
  EXPECT_EQ(latest.at("https://h/1").state, "indexed");
  EXPECT_EQ(latest.at("https://h/1").lastCrawl, kNow - 100);
  EXPECT_EQ(nlohmann::json::parse(latest.at("https://h/1").fields)["coverage"],
            "Submitted and indexed");
  std::vector<RunRecord> runs;
  ASSERT_TRUE(history_->ForEachRun(
      [&](const RunRecord& r) {
        runs.push_back(r);
        return true;
      },
      error));
  ASSERT_EQ(runs.size(), 1U);
  EXPECT_EQ(runs[0].command, "status");
  EXPECT_EQ(runs[0].exitCode, kExitRefused);

  // The next run: the page never answered first, then the oldest answer; --max 2 leaves one.
  TableInspector again({});
  // A minute later, so this run's answers would be newer than the first run's.
  now_ += 60;
  options.max = 2;
  options.json = false;
  EXPECT_EQ(Run(again, Links(3), options).exitCode, kExitOk);
  EXPECT_EQ(again.recalled_, (std::map<std::string, std::string>{{"property:h", "p"}}));
  // Link 2, never answered, is asked first, then link 0. With --max 2, link 1 waits for the next
  // run, and the text output says so.
  EXPECT_EQ(again.asked_, (std::vector<std::string>{"https://h/2", "https://h/0"}));
  EXPECT_NE(
      out_.str().find("google: not inspected  https://h/1  (left for the next run (--max 2))"),
      std::string::npos)
      << out_.str();
}

TEST_F(StatusRunTest, TheDaysBudgetCountsEarlierRunsAndASpentDayIsRememberedUntilPacificMidnight) {
  TableInspector google({.perDay = 5});
  EXPECT_EQ(Run(google, Links(3)).exitCode, kExitOk);
  // Two left today: the third waits for tomorrow.
  TableInspector second({.perDay = 5});
  // The first run used 3 of the 5 calls for the day. Links 0 to 2 were already answered, so only
  // links 3 and 4 are asked, and the run exits for quota.
  EXPECT_EQ(Run(second, Links(6)).exitCode, kExitQuota);
  EXPECT_EQ(second.asked_, (std::vector<std::string>{"https://h/3", "https://h/4"}));

  // The engine says the day is spent: no more calls until its midnight, 08:00 UTC in winter.
  TableInspector spent({});
  // Link 5, the only one never answered, is asked first and ends the day with a 429.
  spent.results_["https://h/5"] = {.httpStatus = 429, .dayLimitReached = true};
  now_ += 3600;
  EXPECT_EQ(Run(spent, Links(6)).exitCode, kExitQuota);
  EngineState state;
  std::string error;
  ASSERT_TRUE(history_->ReadEngineState("google", "site", state, error)) << error;
  // kNow + 3600 is 05:00 Pacific. The next Pacific midnight is 72000 s, or 20 h, after kNow, at
  // 08:00 UTC.
  EXPECT_EQ(state.inspectUntil, 1'797'235'200);  // 2026-12-14T00:00-08:00
  TableInspector later({});
  now_ = 1'797'235'200 - 1;
  // One second before that time no call is made at all, and the output gives the time calls
  // resume.
  EXPECT_EQ(Run(later, Links(6)).exitCode, kExitQuota);
  EXPECT_TRUE(later.asked_.empty());
  EXPECT_NE(out_.str().find("none before 2026-12-14 00:00 UTC-08:00"), std::string::npos)
      << out_.str();
  now_ = 1'797'235'200;
  EXPECT_EQ(Run(later, Links(6)).exitCode, kExitOk);
  // At the stored time all six links are asked again, since this inspector sets no daily budget.
  EXPECT_EQ(later.asked_.size(), 6U);
}

TEST_F(StatusRunTest, ARefusedKeyStopsTheEngineAtItsFirstCall) {
  TableInspector google({});
  google.results_["https://h/0"] = {
      .httpStatus = 403, .answer = {.why = "add the account as a user"}, .refused = true};
  CliOptions options;
  // Even with four connections the test expects only link 0 to be asked once the key is refused,
  // and the engine's explanation to be written to the error stream.
  options.connections = 4;
  EXPECT_EQ(Run(google, Links(20), options).exitCode, kExitRefused);
  EXPECT_EQ(google.asked_, (std::vector<std::string>{"https://h/0"}));
  EXPECT_NE(err_.str().find("add the account as a user"), std::string::npos) << err_.str();
}

TEST(PacerTest, NoMoreThanTheMinutesLimitStartsInAnySixtySeconds) {
  std::mutex mutex;
  std::chrono::steady_clock::duration clock{};
  std::vector<std::chrono::steady_clock::duration> starts;
  const auto now = [&] {
    std::lock_guard lock(mutex);
    return std::chrono::steady_clock::time_point(clock);
  };
  // Sleeping moves the clock: four threads wait at once, so each moves it by a quarter of its wait.
  const Pacer pacer(10, now, [&](std::chrono::milliseconds wait) {
    std::lock_guard lock(mutex);
    // At least 1 ms per sleep, so a zero wait still moves the shared clock.
    clock += std::max<std::chrono::milliseconds>(wait / 4, 1ms);
  });
  {
    std::vector<std::jthread> threads;
    // Four threads ask for eight slots each, 32 in all, against a limit of 10 per minute.
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 8; ++i) {
          // The slot each call was given, and no return before it: other threads move the
          // shared clock too, so the time a thread sees on return may be later than its slot.
          const auto slot = pacer.Acquire(nullptr);
          ASSERT_TRUE(slot);
          ASSERT_GE(now(), *slot);
          std::lock_guard lock(mutex);
          starts.push_back(slot->time_since_epoch());
        }
      });
    }
  }
  ASSERT_EQ(starts.size(), 32U);
  std::sort(starts.begin(), starts.end());
  // Sorted, any start is at least a minute after the start ten places before it, so no 60 s window
  // holds more than 10.
  for (std::size_t i = 10; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 10], std::chrono::minutes(1)) << i;
  }
  // And no slower than the limit: 32 starts need three minutes, not more than a few seconds over.
  EXPECT_LT(starts.back(), std::chrono::minutes(3) + std::chrono::seconds(5));

  // A stop ends the wait for a slot.
  RunStop stop;
  // With a limit of 1 the first Acquire gets a slot. The second has to wait, its sleep requests a
  // stop, and it returns no slot.
  const Pacer full(1, now, [&](std::chrono::milliseconds) { stop.Request(StopCause::Interrupt); });
  EXPECT_TRUE(full.Acquire(&stop).has_value());
  EXPECT_FALSE(full.Acquire(&stop).has_value());
}

}  // namespace
}  // namespace quorvel::cli
