/*
 * Runs the status command's inspections for one engine and keeps their answers in the history.
 * RunInspections reads the history's latest answers, the engine's state, its learnt values and
 * today's count. It orders the links and cuts them to a budget, then hands that prefix to
 * SubmitOverConnections through InspectionTarget. InspectionTarget paces each call, maps the
 * inspector's result onto submitter outcomes and stores the answer by link. The onAttempt callback
 * writes each answered row to the history, and onResult reports each link. Links past the budget
 * are reported as not inspected; then the engine state, learnt values and run record are written.
 */
#include "cli/status_run.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/json_text.h"
#include "cli/order_messages.h"
#include "cli/pacer.h"
#include "cli/status_report.h"
#include "cli/submitter.h"
#include "cli/target_run.h"
#include "engines/target.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// An inspector driven by the submitter: each inspection is a request of one link whose verdict
// carries what the run needs (try again, stop, the day's limit), with the engine's answer kept
// aside by link until the run hands the result on. The submitter brings the connections, the
// retries, the stop and the links' order; the pacer keeps every call, retries too, to the
// engine's minute.
class InspectionTarget : public Target {
 public:
  InspectionTarget(const Inspector& inspector, const Pacer& pacer, const RunStop& stop)
      : Target(inspector.Description()), inspector_(inspector), pacer_(pacer), stop_(stop) {}

  std::string Site() const override { return inspector_.Site(); }
  std::size_t MaxLinksPerRequest() const override { return 1; }
  SendResult QueryQuota() const override { return {}; }

  SendResult Send(std::span<const Link> links, KeptConnection* connection) const override {
    const Link& link = links.front();
    // When the pacer gives up because of the stop, the link is NotSent and the inspector is never
    // called.
    if (!pacer_.Acquire(&stop_)) {
      return {.verdict = AllLinks(1, Outcome::NotSent, StopReason(stop_.Cause()))};
    }
    InspectResult inspected = inspector_.Inspect(link, connection);
    // Status 0 with the abort requested means the request was cut off, so `stopped` is set and
    // there is no retry.
    if (inspected.httpStatus == 0 && stop_.AbortToken().stop_requested()) {
      // Cut off once the stop's grace ran out: not inspected, and not tried again.
      SendResult cut{.verdict = AllLinks(1, Outcome::NotSent, StopReason(stop_.Cause()),
                                         FailureReason::Timeout)};
      cut.verdict.stopped = true;
      return cut;
    }
    // Refused wins over the day limit, which wins over a retry; any other result is Accepted, even
    // an Unknown state.
    Outcome outcome = Outcome::Accepted;  // answered
    if (inspected.refused) {
      outcome = Outcome::Refused;
    } else if (inspected.dayLimitReached) {
      outcome = Outcome::QuotaExhausted;
    } else if (inspected.mayRetry) {
      outcome = Outcome::Failed;
    }
    SendResult result{
        .httpStatus = inspected.httpStatus,
        .verdict = AllLinks(1, outcome, inspected.answer.why, inspected.answer.reason),
        .retryAfter = inspected.retryAfter};
    result.verdict.stopRun = inspected.refused;
    result.verdict.quotaExhausted = inspected.dayLimitReached;
    result.verdict.retry = inspected.mayRetry;
    // Kept for every outcome, so onResult can show a failed link's reason; a later attempt for the
    // same link replaces it.
    std::lock_guard lock(mutex_);
    answers_[link.shown] = std::move(inspected.answer);
    return result;
  }

  IndexAnswer Answer(const std::string& link) const {
    std::lock_guard lock(mutex_);
    const auto it = answers_.find(link);
    // An unknown link gives a default answer.
    return it != answers_.end() ? it->second : IndexAnswer{};
  }

 private:
  const Inspector& inspector_;
  const Pacer& pacer_;
  const RunStop& stop_;
  mutable std::mutex mutex_;  // the sending threads add answers
  mutable std::map<std::string, IndexAnswer> answers_;
};

std::string FieldsJson(const IndexAnswer& answer) {
  nlohmann::json fields = nlohmann::json::object();
  for (const auto& [name, value] : answer.fields) fields[name] = value;
  return JsonText(fields);
}

}  // namespace

// Links A, B, C, with B last asked at 200 and C at 100, give A, C, B; the stable sort keeps source
// order among equal times.
std::vector<Link> InspectionOrder(std::span<const Link> links,
                                  const std::unordered_map<std::string, IndexRecord>& latest,
                                  SendOrder order) {
  std::vector<Link> never;
  std::vector<std::pair<std::int64_t, Link>> asked;
  for (const Link& link : links) {
    const auto it = latest.find(link.shown);
    if (order == SendOrder::Source || it == latest.end()) {
      never.push_back(link);
    } else {
      asked.emplace_back(it->second.time, link);
    }
  }
  std::stable_sort(asked.begin(), asked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [time, link] : asked) never.push_back(std::move(link));
  return never;
}

IndexRecord IndexRow(const Inspector& inspector, const Link& link, const IndexAnswer& answer,
                     std::int64_t time) {
  return {.time = time,
          .engine = inspector.Engine(),
          .site = inspector.Site(),
          .link = link.shown,
          .state = std::string(IndexStateCode(answer.state)),
          .fields = FieldsJson(answer),
          .why = answer.why,
          .reason = std::string(FailureReasonCode(answer.reason)),
          .lastCrawl = answer.lastCrawl,
          .pageStatus = answer.pageStatus};
}

StatusPart RunInspections(Inspector& inspector, std::span<const Link> links, History& history,
                          StatusReporter& reporter, const CliOptions& o, CliContext& ctx,
                          const RunStop& stop) {
  const std::string engine = inspector.Engine();
  const std::string site = inspector.Site();
  const DayZone& zone = inspector.Description().quotaDay;
  const std::int64_t now = ctx.now();
  const InspectionLimits limits = inspector.Limits();
  std::unordered_map<std::string, IndexRecord> latest;
  EngineState state;
  std::map<std::string, std::string> learnt;
  std::int64_t today = 0;
  std::string error;
  // Any read failure ends the engine's part before any inspection.
  if (!history.LatestIndex(engine, site, latest, error) ||
      !history.ReadEngineState(engine, site, state, error) ||
      !history.ReadLearnt(engine, site, learnt, error) ||
      !history.CountIndexSince(engine, site, zone.DayStart(now), today, error)) {
    reporter.Error(error + OtherDatabase());
    return {.exitCode = kExitUsage, .aborted = true};
  }
  inspector.Recall(learnt);
  reporter.Begin(engine);

  const std::vector<Link> order = InspectionOrder(links, latest, o.order);
  std::size_t budget = order.size();
  const int max = MaxFor(o, inspector.Engine());
  std::string leftWhy = LeftForNextRun(max);
  ExitCode leftCode = kExitOk;
  // A remembered day limit still in force leaves nothing to inspect. Otherwise the budget is the
  // day's remainder: perDay 2000, 1990 used today and 30 links give 10; a negative remainder
  // counts as 0.
  if (state.inspectUntil > now) {
    budget = 0;
    leftWhy = InspectionsRemembered(state.inspectUntil, zone.OffsetAt(state.inspectUntil));
    leftCode = kExitQuota;
  } else if (limits.perDay > 0 && static_cast<std::int64_t>(budget) > limits.perDay - today) {
    budget = static_cast<std::size_t>(std::max<std::int64_t>(limits.perDay - today, 0));
    leftWhy = Tr("the day's {} inspections are used up", limits.perDay);
    leftCode = kExitQuota;
  }
  // When --max is the tighter cap, the links left are the next run's, so the exit code goes back
  // to OK.
  if (max > 0 && budget > static_cast<std::size_t>(max)) {
    budget = static_cast<std::size_t>(max);
    leftWhy = LeftForNextRun(max);
    leftCode = kExitOk;
  }
  const std::span<const Link> thisRun(order.data(), budget);

  const Pacer pacer(
      limits.perMinute,
      ctx.steadyNow ? ctx.steadyNow : [] { return std::chrono::steady_clock::now(); }, ctx.sleep);
  const InspectionTarget target(inspector, pacer, stop);
  bool failed = false;
  std::string writeError;
  const SubmitSummary summary = SubmitOverConnections(
      target, thisRun,
      {.retries = o.retries, .backoff = ctx.backoff, .sleep = ctx.sleep, .stop = &stop},
      {.onAttempt =
           [&](std::span<const Link> sent, const SendResult& result) {
             const LinkVerdict& v = result.verdict.links.front();
             // Only an answered link writes a row; once a write has failed, later rows are not
             // written and false is returned.
             if (v.outcome != Outcome::Accepted) return true;  // no answer about the page
             const IndexRecord row =
                 IndexRow(inspector, sent.front(), target.Answer(sent.front().shown), ctx.now());
             return writeError.empty() && history.RecordIndex({&row, 1}, writeError);
           },
       .onResult =
           [&](const Link& link, const LinkResult& r) {
             if (r.outcome == Outcome::Accepted) {
               reporter.Answer(link.shown, target.Answer(link.shown));
               return;
             }
             if (r.outcome == Outcome::NotSent) {
               reporter.NotInspected(link.shown, r.message);
               return;
             }
             // Any outcome other than Accepted or NotSent is a failure, shown as Unknown with the
             // kept reason, or the submitter's message when none was kept.
             failed = true;
             IndexAnswer unknown = target.Answer(link.shown);
             unknown.state = IndexState::Unknown;
             if (unknown.why.empty()) unknown.why = r.message;
             reporter.Answer(link.shown, unknown);
           }},
      o.connections);
  for (const Link& link :
       order.size() > budget ? std::span(order).subspan(budget) : std::span<const Link>()) {
    reporter.NotInspected(link.shown, leftWhy);
  }

  bool aborted = summary.aborted;
  EngineState after = state;
  // A day limit hit during the run is remembered until the quota zone's next midnight, so later
  // runs skip the engine until then.
  if (summary.quotaExhausted) after.inspectUntil = zone.NextMidnight(ctx.now());
  // The state is written only when it changed; the learnt values are always written; neither is
  // written after an aborted submit.
  if (!aborted && ((after != state && !history.WriteEngineState(engine, site, after, writeError)) ||
                   !history.WriteLearnt(engine, site, inspector.Learnt(), writeError))) {
    aborted = true;
  }
  // The codes only ever rise through std::max, except an interrupt or terminate stop, which sets
  // its own code outright.
  ExitCode exitCode = order.size() > budget ? leftCode : kExitOk;
  if (failed || summary.stopCause == StopCause::Deadline)
    exitCode = std::max(exitCode, kExitRefused);
  if (summary.quotaExhausted) exitCode = std::max(exitCode, kExitQuota);
  if (summary.stopCause == StopCause::Interrupt) exitCode = kExitInterrupted;
  if (summary.stopCause == StopCause::Terminate) exitCode = kExitTerminated;
  if (!aborted && !history.RecordRun({.time = ctx.now(),
                                      .engine = engine,
                                      .site = site,
                                      .command = "status",
                                      .exitCode = exitCode},
                                     writeError)) {
    aborted = true;
  }
  // Any history write failure replaces the exit code with the usage code.
  if (aborted) {
    reporter.Error(Tr("the history could not be written: {}{}", writeError, OtherDatabase()));
    exitCode = kExitUsage;
  }
  reporter.Finish(summary.stopReason, exitCode);
  return {.exitCode = exitCode, .aborted = aborted};
}

}  // namespace quorvel::cli
