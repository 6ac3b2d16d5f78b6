/*
 * Checks how PlanSends splits a list of links into those to send and those to skip, and in what
 * order, from each link's date, the time of its last acceptance, the options and, when given, the
 * engine's last index answers. It also checks how StateAfterRun turns one run's outcome into the
 * pause and quota wait kept for the next run. Links are built by At and read back by Names as the
 * last path part plus WhyPlaced's text, so each expected string checks both where a link went and
 * why. All times are whole days or hours counted back from the fixed kNow.
 */
#include "cli/send_order.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "cli/order_messages.h"
#include "history/engine_state.h"

namespace quorvel::cli {
namespace {

// Seconds in a day and in an hour; every time in this file is kNow minus a number of these, plus
// the odd seconds a case needs.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kNow = 1'797'120'000;  // 2026-12-13T00:00:00Z

// Builds a link whose sent and shown forms are the same. daysAgo, when given, dates it that many
// days before kNow, and a negative count dates it in the future: At("future", -3) is kNow + 3 ×
// 86400. Without daysAgo the link has no date and is planned as undated.
Link At(const std::string& name, std::optional<std::int64_t> daysAgo = std::nullopt) {
  const std::string link = "http://www.example.com/" + name;
  Link out{.sent = link, .shown = link};
  if (daysAgo) out.date = kNow - *daysAgo * kDay;
  return out;
}

// Each planned link becomes "name reason": the text after the last '/' of its shown form, then
// WhyPlaced's words. A shown link with no '/' would keep its whole text, since rfind's npos plus
// one wraps to zero.
std::vector<std::string> Names(const std::vector<PlannedLink>& planned) {
  std::vector<std::string> names;
  for (const PlannedLink& p : planned) {
    names.push_back(p.link.shown.substr(p.link.shown.rfind('/') + 1) + " " + WhyPlaced(p));
  }
  return names;
}

TEST(SendOrderTest, NewAndChangedByDateThenResendsOnTheEnginesCalendarAndSkipsTheRecent) {
  // Source order: a mix of every kind. Accepted: days ago of the last acceptance.
  const std::vector<Link> links = {
      At("undated1"),        At("old", 30),
      At("resentLater"),     At("new", 1),
      At("changed", 2),      At("recent", 20),
      At("undated2"),        At("tie1", 5),
      At("resentFirst", 11), At("changedNewer", 1),
      At("tie2", 5),         At("future", -3),
      At("dueToday", 40),    At("dueInBeijingTomorrow", 40),
  };
  // Links missing here were never accepted and count as new. Re-sends are due by calendar day, not
  // by elapsed seconds: dueToday was accepted 7 × 86400 − 5 s ago, under a full week, and is still
  // due at resubmitAfterDays 7. dueInBeijingTomorrow, 17:00 UTC seven days back, is due on the UTC
  // day, but with the UTC+8 day of kBeijingDay it falls at 01:00 the next day, six days back, and
  // is skipped. recent and future, accepted one day ago, are skipped.
  const std::unordered_map<std::string, std::int64_t> accepted = {
      {"http://www.example.com/resentLater", kNow - 8 * kDay},
      {"http://www.example.com/changed", kNow - 3 * kDay},
      {"http://www.example.com/recent", kNow - 1 * kDay},
      {"http://www.example.com/resentFirst", kNow - 10 * kDay},
      {"http://www.example.com/changedNewer", kNow - 5 * kDay},
      {"http://www.example.com/future", kNow - 1 * kDay},
      // Seven days ago, 5 s later in the day than now: a nightly run that took 5 s.
      {"http://www.example.com/dueToday", kNow - 7 * kDay + 5},
      // 2026-12-06T17:00Z: the 6th in UTC, the 7th in Beijing (01:00).
      {"http://www.example.com/dueInBeijingTomorrow", kNow - 7 * kDay + 17 * kHour},
  };
  // What the engine lacks, by date alone: a page changed yesterday before a page of last month
  // never accepted.
  const std::vector<std::string> lacking = {"new new",
                                            "changedNewer changed since acceptance on 2026-12-08",
                                            "changed changed since acceptance on 2026-12-10",
                                            "tie1 new",
                                            "tie2 new",
                                            "old new",
                                            "undated1 new, undated",
                                            "undated2 new, undated"};
  // Every Newest case sends the same lacking pages first, so each case gives only the re-sends
  // that follow them. Inside lacking the newest date comes first, and equal dates keep source
  // order: new before changedNewer (both one day old), tie1 before tie2. Undated pages come last.
  // changed counts as changed because its date, two days back, is later than its acceptance three
  // days back.
  const auto then = [&](std::vector<std::string> rest) {
    std::vector<std::string> all = lacking;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  // Each case plans the same links and acceptances under other options. send and skipped are
  // compared in full, order included, so a swap of two links fails the case.
  const struct {
    std::string name;
    SendPlanOptions options;
    std::vector<std::string> send;
    std::vector<std::string> skipped;
  } cases[] = {
      {"newest first",
       {.order = SendOrder::Newest, .now = kNow, .resubmitAfterDays = 7},
       then({"resentFirst re-send, accepted 2026-12-03", "resentLater re-send, accepted 2026-12-05",
             "dueToday re-send, accepted 2026-12-06",
             "dueInBeijingTomorrow re-send, accepted 2026-12-06"}),
       // A date in the future is no change yet: sent again every run otherwise.
       {"recent skipped, accepted 2026-12-12", "future skipped, accepted 2026-12-12"}},
      {"Baidu's days: accepted at 01:00 in Beijing seven days ago is due tomorrow",
       {.order = SendOrder::Newest, .now = kNow, .resubmitAfterDays = 7, .day = kBeijingDay},
       then({"resentFirst re-send, accepted 2026-12-03", "resentLater re-send, accepted 2026-12-05",
             "dueToday re-send, accepted 2026-12-06"}),
       {"recent skipped, accepted 2026-12-12", "future skipped, accepted 2026-12-12",
        "dueInBeijingTomorrow skipped, accepted 2026-12-06"}},
      {"--force re-sends the recent too, still after the rest",
       {.order = SendOrder::Newest, .now = kNow, .resubmitAfterDays = 7, .force = true},
       then({"resentFirst re-send, accepted 2026-12-03", "resentLater re-send, accepted 2026-12-05",
             "dueToday re-send, accepted 2026-12-06",
             "dueInBeijingTomorrow re-send, accepted 2026-12-06",
             "recent re-send, accepted 2026-12-12", "future re-send, accepted 2026-12-12"}),
       {}},
      {"changed pages are not held back by a long --resubmit-after",
       {.order = SendOrder::Newest, .now = kNow, .resubmitAfterDays = 100},
       lacking,
       {"resentLater skipped, accepted 2026-12-05", "recent skipped, accepted 2026-12-12",
        "resentFirst skipped, accepted 2026-12-03", "future skipped, accepted 2026-12-12",
        "dueToday skipped, accepted 2026-12-06",
        "dueInBeijingTomorrow skipped, accepted 2026-12-06"}},
      {"--order source keeps the sources' order",
       {.order = SendOrder::Source, .now = kNow, .resubmitAfterDays = 7},
       {"undated1 new, undated", "old new", "resentLater re-send, accepted 2026-12-05", "new new",
        "changed changed since acceptance on 2026-12-10", "undated2 new, undated", "tie1 new",
        "resentFirst re-send, accepted 2026-12-03",
        "changedNewer changed since acceptance on 2026-12-08", "tie2 new",
        "dueToday re-send, accepted 2026-12-06",
        "dueInBeijingTomorrow re-send, accepted 2026-12-06"},
       {"recent skipped, accepted 2026-12-12", "future skipped, accepted 2026-12-12"}},
  };
  // The case name is printed with any mismatch, since all cases share one test.
  for (const auto& c : cases) {
    const SendPlan plan = PlanSends(links, accepted, c.options);
    EXPECT_EQ(Names(plan.send), c.send) << c.name;
    // Re-sends are sent oldest acceptance first, resentFirst at 10 days before resentLater at 8,
    // but skipped pages keep source order. With resubmitAfterDays 100, resentLater is listed
    // before resentFirst, and the page dated three days in the future is skipped like recent,
    // because its date is not taken as a change.
    EXPECT_EQ(Names(plan.skipped), c.skipped) << c.name;
  }
}

TEST(SendOrderTest, WhatTheEngineIndexedIsSkippedAndWhatItStillHasNotGoesBeforeResends) {
  // Accepted 30 days ago unless said; the engine's answer 2 days ago.
  const std::vector<Link> links = {
      At("resend", 40),          At("indexedNew", 3),      At("notIndexedOld", 40),
      At("indexed", 40),         At("changedSince", 1),    At("notIndexedRecent", 40),
      At("unknownOld", 40),      At("bingCrawled404", 40), At("fresh", 1),
      At("notIndexedOlder", 40), At("notIndexedDue", 40),
  };
  // Accepted links get 30 days unless listed otherwise. notIndexedDue is 14 × 86400 − 3600 s back,
  // 14 calendar days, so it reaches recheckAfterDays 14. notIndexedRecent, at 5 days, does not,
  // and is skipped.
  const std::unordered_map<std::string, std::int64_t> accepted = {
      {"http://www.example.com/resend", kNow - 30 * kDay},
      {"http://www.example.com/notIndexedOld", kNow - 20 * kDay},
      {"http://www.example.com/indexed", kNow - 30 * kDay},
      {"http://www.example.com/changedSince", kNow - 30 * kDay},
      {"http://www.example.com/notIndexedRecent", kNow - 5 * kDay},
      {"http://www.example.com/unknownOld", kNow - 30 * kDay},
      {"http://www.example.com/bingCrawled404", kNow - 30 * kDay},
      {"http://www.example.com/notIndexedOlder", kNow - 25 * kDay},
      // 14 days ago on the calendar, not quite 14 × 24 hours.
      {"http://www.example.com/notIndexedDue", kNow - 14 * kDay + 3600},
  };
  // Every answer is dated two days before kNow, after every acceptance here. Only the pair of
  // state and indexed differs from one link to the next.
  const auto answer = [](IndexState state, bool indexed) {
    return IndexKnown{.state = state, .indexed = indexed, .time = kNow - 2 * kDay};
  };
  const std::unordered_map<std::string, IndexKnown> index = {
      {"http://www.example.com/indexedNew", answer(IndexState::Indexed, true)},
      {"http://www.example.com/notIndexedOld", answer(IndexState::NotIndexed, false)},
      {"http://www.example.com/indexed", answer(IndexState::Indexed, true)},
      {"http://www.example.com/changedSince", answer(IndexState::Indexed, true)},
      {"http://www.example.com/notIndexedRecent", answer(IndexState::NotIndexed, false)},
      {"http://www.example.com/bingCrawled404", answer(IndexState::Crawled, false)},
      {"http://www.example.com/notIndexedOlder", answer(IndexState::NotCrawled, false)},
      {"http://www.example.com/notIndexedDue", answer(IndexState::NotIndexed, false)},
  };
  // With a recheck of 14 days, a page accepted at least that long ago and last answered not
  // indexed or not crawled goes before the ordinary re-sends, oldest acceptance first:
  // notIndexedOlder (25 days), notIndexedOld (20), notIndexedDue (14). An indexed page is skipped
  // unless its date is later than its acceptance, as with changedSince. bingCrawled404, answered
  // crawled but not indexed, is a plain re-send.
  const SendPlanOptions newest{
      .order = SendOrder::Newest, .now = kNow, .resubmitAfterDays = 7, .recheckAfterDays = 14};
  const struct {
    std::string name;
    SendPlanOptions options;
    std::vector<std::string> send;
    std::vector<std::string> skipped;
  } cases[] = {
      {"newest: indexed pages skipped, the long unindexed before the re-sends",
       newest,
       // Changed and new of the same date: in source order.
       {"changedSince changed since acceptance on 2026-11-13; indexed on 2026-12-11", "fresh new",
        "notIndexedOlder accepted 2026-11-18 and still not indexed; not crawled on 2026-12-11",
        "notIndexedOld accepted 2026-11-23 and still not indexed; not indexed on 2026-12-11",
        "notIndexedDue accepted 2026-11-29 and still not indexed; not indexed on 2026-12-11",
        "resend re-send, accepted 2026-11-13", "unknownOld re-send, accepted 2026-11-13",
        "bingCrawled404 re-send, accepted 2026-11-13; crawled on 2026-12-11"},
       {"indexedNew skipped, indexed; indexed on 2026-12-11",
        "indexed skipped, indexed; indexed on 2026-12-11",
        "notIndexedRecent skipped, accepted 2026-12-08; not indexed on 2026-12-11"}},
      {"--force sends the indexed pages too, as re-sends",
       {.order = SendOrder::Newest,
        .now = kNow,
        .resubmitAfterDays = 7,
        .force = true,
        .recheckAfterDays = 14},
       {"changedSince changed since acceptance on 2026-11-13; indexed on 2026-12-11", "fresh new",
        "indexedNew new; indexed on 2026-12-11",
        "notIndexedOlder accepted 2026-11-18 and still not indexed; not crawled on 2026-12-11",
        "notIndexedOld accepted 2026-11-23 and still not indexed; not indexed on 2026-12-11",
        "notIndexedDue accepted 2026-11-29 and still not indexed; not indexed on 2026-12-11",
        "resend re-send, accepted 2026-11-13",
        "indexed re-send, accepted 2026-11-13; indexed on "
        "2026-12-11",
        "unknownOld re-send, accepted 2026-11-13",
        "bingCrawled404 re-send, accepted 2026-11-13; crawled on 2026-12-11",
        "notIndexedRecent re-send, accepted 2026-12-08; not indexed on 2026-12-11"},
       {}},
  };
  // The same links, acceptances and answers are planned under each case's options.
  for (const auto& c : cases) {
    const SendPlan plan = PlanSends(links, accepted, c.options, index);
    EXPECT_EQ(Names(plan.send), c.send) << c.name;
    EXPECT_EQ(Names(plan.skipped), c.skipped) << c.name;
  }
  // In source order nothing is skipped for being indexed, and nothing moves.
  const SendPlan source =
      PlanSends(links, accepted, {.order = SendOrder::Source, .now = kNow}, index);
  // In Source order all eleven links are sent, the two indexed ones and the recently rechecked one
  // included.
  EXPECT_EQ(source.send.size(), links.size());
  EXPECT_TRUE(source.skipped.empty());
}

TEST(SendOrderTest, FailingRunsDoubleThePauseUpToADayAndAnAnswerClearsIt) {
  EngineState state;
  std::vector<std::int64_t> pauses;
  std::int64_t now = kNow;
  // Nine failing runs in a row, each starting when the last pause ends. The pause starts at 900 s
  // and doubles; the eighth, 900 × 2⁷ = 115200 s, is held to one day, 86400, and so is the ninth.
  for (int run = 0; run < 9; ++run) {
    state = StateAfterRun(state, {.failing = true}, now, 0);
    pauses.push_back(state.retryAt - now);
    now = state.retryAt;
  }
  EXPECT_EQ(pauses,
            (std::vector<std::int64_t>{900, 1800, 3600, 7200, 14400, 28800, 57600, 86400, 86400}));
  // A Retry-After longer than the doubling counts, within a day.
  EXPECT_EQ(
      StateAfterRun({}, {.failing = true, .retryAfter = std::chrono::hours(2)}, now, 0).retryAt,
      now + 7200);
  // A Retry-After of 2 h, 7200 s, is longer than the 900 s a first failure waits, so it is used.
  // One of 99 h goes past the one-day cap, so retryAt is now + 86400.
  EXPECT_EQ(
      StateAfterRun({}, {.failing = true, .retryAfter = std::chrono::hours(99)}, now, 0).retryAt,
      now + kDay);
  // One accepted link resets the whole state to a default EngineState, even after nine failures.
  EXPECT_EQ(StateAfterRun(state, {.anyAccepted = true}, now, 0), EngineState{});
  // A spent quota: until the zone's midnight, or when the engine says; an accept clears it.
  const EngineState spent = StateAfterRun({}, {.quotaExhausted = true}, kNow + 1, kNow + 16 * 3600);
  // The fourth argument is the quota's reset time. With no quotaRetryAfter from the engine,
  // quotaUntil is that time, kNow + 16 h here.
  EXPECT_EQ(spent.quotaUntil, kNow + 16 * 3600);
  // When the engine gives a quota Retry-After, 60 s, it is used instead of the reset a day away:
  // quotaUntil is kNow + 60.
  EXPECT_EQ(StateAfterRun({}, {.quotaExhausted = true, .quotaRetryAfter = std::chrono::seconds(60)},
                          kNow, kNow + kDay)
                .quotaUntil,
            kNow + 60);
  // An acceptance clears a spent quota back to 0.
  EXPECT_EQ(StateAfterRun(spent, {.anyAccepted = true}, kNow, 0).quotaUntil, 0);
}

}  // namespace
}  // namespace quorvel::cli
