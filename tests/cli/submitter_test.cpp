/*
 * Runs SubmitAll and SubmitOverConnections against a scripted target that records the size of
 * every request and answers from a queue of reply builders. The tests then check per-link
 * outcomes, attempt counts, request counts and backoff waits. The retry policy's sleep only
 * records each wait, so nothing really pauses. Once the script is used up, every request is
 * accepted whole, which is how a test tells links held back from links that would have passed.
 */
#include "cli/submitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

namespace quorvel::cli {
namespace {

using std::chrono::milliseconds;

const EngineDescription kScriptedEngine{.name = "scripted", .section = "Settings"};

// A target that answers from a script: each Send takes the next reply, or accepts everything.
class ScriptedTarget : public Target {
 public:
  // perRequest becomes MaxLinksPerRequest, the largest batch the submitter may put into one Send.
  explicit ScriptedTarget(std::size_t perRequest)
      : Target(kScriptedEngine), perRequest_(perRequest) {}
  std::string Site() const override { return "site"; }
  std::size_t MaxLinksPerRequest() const override { return perRequest_; }
  // Send and QueryQuota are const overrides, which is why the script, the recorded sizes and the
  // query count are mutable.
  SendResult Send(std::span<const Link> links, KeptConnection*) const override {
    sizes.push_back(links.size());
    if (script.empty()) return Reply(200, Outcome::Accepted, links.size());
    // The front builder is copied out before pop_front destroys it, then called with this
    // request's link count so the verdict has one entry per link.
    std::function<SendResult(std::size_t)> next = script.front();
    script.pop_front();
    return next(links.size());
  }
  // Reports quotaLeft as remain with HTTP 200; quotaQueries lets a test check how often the
  // submitter asked.
  SendResult QueryQuota() const override {
    ++quotaQueries;
    SendResult r;
    r.httpStatus = 200;
    r.verdict.remain = quotaLeft;
    return r;
  }

  // Gives all count links the same outcome and message; a quota reply also reports remain 0, so no
  // quota is left.
  static SendResult Reply(int status, Outcome outcome, std::size_t count, bool retry = false,
                          bool quota = false, bool stop = false) {
    SendResult r;
    r.httpStatus = status;
    r.verdict.links.assign(count, {.outcome = outcome, .message = "m"});
    r.verdict.retry = retry;
    r.verdict.quotaExhausted = quota;
    r.verdict.stopRun = stop;
    if (quota) r.verdict.remain = 0;
    return r;
  }

  mutable std::deque<std::function<SendResult(std::size_t)>> script;
  mutable std::vector<std::size_t> sizes;
  mutable int quotaQueries = 0;
  std::int64_t quotaLeft = 0;

 private:
  std::size_t perRequest_;
};

std::vector<Link> Links(int n) {
  std::vector<Link> links;
  for (int i = 0; i < n; ++i)
    links.push_back({.sent = std::to_string(i), .shown = std::to_string(i)});
  return links;
}

// outcomes and attempts follow the order in which onResult reports links, requests counts
// onAttempt calls, and sleeps holds each backoff wait.
struct Outcomes {
  std::vector<Outcome> outcomes;
  std::vector<int> attempts;
  int requests = 0;
  std::vector<milliseconds> sleeps;
  SubmitSummary summary;
};

// retries defaults to 3; onAttempt returns true so the run goes on, and the last test shows that
// false ends it.
Outcomes Submit(const ScriptedTarget& target, int links, int retries = 3) {
  Outcomes o;
  const RetryPolicy policy{.retries = retries,
                           .sleep = [&](milliseconds wait) { o.sleeps.push_back(wait); }};
  o.summary = SubmitAll(target, Links(links), policy,
                        {.onAttempt =
                             [&](std::span<const Link>, const SendResult&) {
                               ++o.requests;
                               return true;
                             },
                         .onResult =
                             [&](const Link&, const LinkResult& r) {
                               o.outcomes.push_back(r.outcome);
                               o.attempts.push_back(r.attempts);
                             }});
  return o;
}

// Building the reply waits until Send knows how many links the request carries.
auto Answer(int status, Outcome outcome, bool retry = false, bool quota = false,
            bool stop = false) {
  return
      [=](std::size_t n) { return ScriptedTarget::Reply(status, outcome, n, retry, quota, stop); };
}

// With one link per request, both scripted failures hit link 0: first a 503, then no reply (status
// 0), then the empty script accepts it on attempt 3. Link 1 passes first time, making 4 requests.
// The two waits grow from 1000 to 2000 ms.
TEST(SubmitterTest, RetriesWhatMayPassWithGrowingBackoff) {
  ScriptedTarget target(1);
  target.script = {Answer(503, Outcome::Failed, true), Answer(0, Outcome::Failed, true)};
  const Outcomes o = Submit(target, 2);
  EXPECT_EQ(o.outcomes, (std::vector<Outcome>{Outcome::Accepted, Outcome::Accepted}));
  EXPECT_EQ(o.attempts, (std::vector<int>{3, 1}));
  EXPECT_EQ(o.requests, 4);
  EXPECT_EQ(o.sleeps, (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000)}));
}

// With retries 2, a link gets at most 3 attempts. Link 0 fails all three 500s. Link 1 is refused
// by the 400, which is not retryable, and is tried once. Link 2 meets an empty script and is
// accepted.
TEST(SubmitterTest, GivesUpAfterTheRetriesAndNeverRetriesARefusal) {
  ScriptedTarget target(1);
  for (int i = 0; i < 3; ++i) target.script.push_back(Answer(500, Outcome::Failed, true));
  target.script.push_back(Answer(400, Outcome::Refused));
  const Outcomes o = Submit(target, 3, 2);
  EXPECT_EQ(o.outcomes,
            (std::vector<Outcome>{Outcome::Failed, Outcome::Refused, Outcome::Accepted}));
  EXPECT_EQ(o.attempts, (std::vector<int>{3, 1, 1}));
}

// The second reply is either an accepted link carrying the quota flag or a 401 that stops the run.
// That link keeps its own outcome, the other three are NotSent after 2 requests, and only the
// quota case sets summary.quotaExhausted.
TEST(SubmitterTest, StopsWhenTheQuotaIsSpentOrTheTokenRefused) {
  for (const bool quota : {true, false}) {
    ScriptedTarget target(1);
    target.script = {Answer(200, Outcome::Accepted),
                     quota ? Answer(200, Outcome::Accepted, false, true)
                           : Answer(401, Outcome::Refused, false, false, true)};
    const Outcomes o = Submit(target, 5);
    EXPECT_EQ(o.outcomes,
              (std::vector<Outcome>{Outcome::Accepted, quota ? Outcome::Accepted : Outcome::Refused,
                                    Outcome::NotSent, Outcome::NotSent, Outcome::NotSent}));
    EXPECT_EQ(o.requests, 2);
    EXPECT_EQ(o.summary.quotaExhausted, quota);
    EXPECT_FALSE(o.summary.stopReason.empty());
  }
}

// With no retries, each of the first three links gets one unanswered request. The last two are
// NotSent even though the empty script would accept them.
TEST(SubmitterTest, StopsAfterRequestsInARowGetNoReply) {
  ScriptedTarget target(1);
  for (int i = 0; i < 3; ++i) target.script.push_back(Answer(0, Outcome::Failed, true));
  const Outcomes o = Submit(target, 5, 0);
  EXPECT_EQ(o.outcomes, (std::vector<Outcome>{Outcome::Failed, Outcome::Failed, Outcome::Failed,
                                              Outcome::NotSent, Outcome::NotSent}));
}

// The first 10 are refused for quota, which makes the submitter ask for the quota once (4) and
// resend. Each of the 25 links is reported exactly once, and all are accepted, so the quota
// refusal itself produces no result.
TEST(SubmitterTest, ABatchOverQuotaIsSentAgainAsLargeAsTheQuotaLeft) {
  ScriptedTarget target(10);
  target.quotaLeft = 4;
  target.script = {Answer(400, Outcome::QuotaExhausted, false, true)};
  const Outcomes o = Submit(target, 25);
  EXPECT_EQ(target.quotaQueries, 1);
  // 10 refused for quota, then the 4 that fit; with the quota counted down to 0 and no newer
  // "remain" from the API, full batches again.
  EXPECT_EQ(target.sizes, (std::vector<std::size_t>{10, 4, 10, 10, 1}));
  EXPECT_EQ(std::count(o.outcomes.begin(), o.outcomes.end(), Outcome::Accepted), 25);
  EXPECT_EQ(o.outcomes.size(), 25u);
}

// The first reply reports remain 3, so the next batch is cut to 3. Those 3 count remain down to 0,
// and later replies carry no remain, so the last 7 go in one batch.
TEST(SubmitterTest, BatchesFollowTheLastRemain) {
  ScriptedTarget target(10);
  target.script = {[](std::size_t n) {
    SendResult r = ScriptedTarget::Reply(200, Outcome::Accepted, n);
    r.verdict.remain = 3;
    return r;
  }};
  const Outcomes o = Submit(target, 20);
  EXPECT_EQ(target.sizes, (std::vector<std::size_t>{10, 3, 7}));  // 3 left, then counted down
  EXPECT_EQ(o.outcomes.size(), 20u);
}

// Stopped while a request is on its way, or while its retry waits: that request's reply is kept,
// but neither its retry nor a further request starts; over one connection and over several.
TEST(SubmitterTest, AStopHoldsBackRetriesAndNewRequests) {
  // Each case sets the links per request, the connection count, and whether the stop comes from
  // inside Send or from the retry wait.
  const struct {
    int perRequest;
    int connections;
    bool duringWait;  // the stop comes while the retry waits, not with the reply
  } cases[] = {{1, 1, false}, {2, 1, false}, {1, 1, true}, {1, 3, false}, {1, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.perRequest) + " " + std::to_string(c.connections) + " " +
                 std::to_string(c.duringWait));
    ScriptedTarget target(static_cast<std::size_t>(c.perRequest));
    RunStop stop;
    // The single scripted reply is a retryable 503; in the reply cases the stop is requested while
    // Send is still running.
    target.script.push_back([&](std::size_t n) {
      if (!c.duringWait) stop.Request(StopCause::Terminate);
      return ScriptedTarget::Reply(503, Outcome::Failed, n, true);
    });
    std::vector<Outcome> outcomes;
    const SubmitSummary summary = SubmitOverConnections(
        target, Links(4),
        {.sleep =
             [&](milliseconds) {
               // In the wait cases the stop arrives while the submitter waits before the retry.
               if (c.duringWait) stop.Request(StopCause::Terminate);
             },
         .stop = &stop},
        {.onResult = [&](const Link&, const LinkResult& r) { outcomes.push_back(r.outcome); }},
        c.connections);
    // Exactly one request goes out in every case, even with three connections; its perRequest
    // links keep Failed and the rest of the 4 are NotSent.
    EXPECT_EQ(target.sizes.size(), 1u);
    EXPECT_EQ(summary.stopCause, StopCause::Terminate);
    std::vector<Outcome> expected(4, Outcome::NotSent);
    std::fill_n(expected.begin(), c.perRequest, Outcome::Failed);
    EXPECT_EQ(outcomes, expected);
  }
}

// A full disk: what went keeps the outcome the engine gave it; nothing more is sent.
TEST(SubmitterTest, AHistoryFailureEndsTheRun) {
  ScriptedTarget target(1);
  std::vector<Outcome> outcomes;
  // onAttempt returns false, as a failed history write would, so the run is marked aborted after
  // one request; link 0 keeps its Accepted and the other two are NotSent.
  const SubmitSummary summary = SubmitAll(
      target, Links(3), {.sleep = [](milliseconds) {}},
      {.onAttempt = [](std::span<const Link>, const SendResult&) { return false; },
       .onResult = [&](const Link&, const LinkResult& r) { outcomes.push_back(r.outcome); }});
  EXPECT_TRUE(summary.aborted);
  EXPECT_EQ(target.sizes.size(), 1u);
  EXPECT_EQ(outcomes,
            (std::vector<Outcome>{Outcome::Accepted, Outcome::NotSent, Outcome::NotSent}));
}

}  // namespace
}  // namespace quorvel::cli
