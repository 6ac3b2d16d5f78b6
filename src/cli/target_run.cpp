#include "cli/target_run.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cli/order_messages.h"
#include "cli/send_order.h"
#include "cli/submitter.h"
#include "messages/messages.h"
#include "text/normal_link.h"

namespace quorvel::cli {
namespace {

bool Overloaded(int httpStatus) { return httpStatus == 429 || httpStatus >= 500; }

// Watches every attempt of a run for what later runs must remember.
struct EndingWatch {
  RunEnding ending;
  bool overloaded = false;  // a 429 or 5xx came
  bool answered = false;    // some other reply came
  bool requested = false;
  bool keyRefused = false;  // the engine said its key is not valid

  void See(const SendResult& result) {
    requested = true;
    const RequestVerdict& v = result.verdict;
    keyRefused = keyRefused || v.keyRefused;
    if (v.quotaExhausted) {
      ending.quotaExhausted = true;
      ending.quotaRetryAfter = result.retryAfter;
    }
    ending.anyAccepted =
        ending.anyAccepted || std::any_of(v.links.begin(), v.links.end(), [](const LinkVerdict& l) {
          return l.outcome == Outcome::Accepted;
        });
    if (Overloaded(result.httpStatus)) {
      overloaded = true;
      if (result.retryAfter) {
        ending.retryAfter =
            std::max(ending.retryAfter.value_or(std::chrono::seconds(0)), *result.retryAfter);
      }
    } else if (result.httpStatus != 0) {
      answered = true;
    }
  }

  RunEnding Ending() {
    ending.failing = overloaded && !answered;
    return ending;
  }
};

std::vector<Link> LinksOf(std::span<const PlannedLink> planned) {
  std::vector<Link> links;
  links.reserve(planned.size());
  for (const PlannedLink& p : planned) links.push_back(p.link);
  return links;
}

// Why an engine an earlier run found over quota or failing is left alone this time; empty when
// it is not (or --force).
struct Pause {
  std::string why;
  ExitCode exitCode = kExitOk;
  bool quota = false;  // the day's quota is spent: nothing remains of it
};

Pause PauseOf(const EngineState& state, std::int64_t now, const Target& target,
              const CliOptions& o) {
  if (o.force) return {};
  if (state.quotaUntil > now) {
    return {
        QuotaRemembered(state.quotaUntil, target.Description().quotaDay.OffsetAt(state.quotaUntil)),
        kExitQuota, true};
  }
  if (state.retryAt > now) return {BackoffRemembered(state.retryAt), kExitRefused};
  return {};
}

// The engine's latest answer about each page that told a state ("unknown" tells none).
bool KnownIndex(History& history, const Target& target,
                std::unordered_map<std::string, IndexKnown>& index, std::string& error) {
  std::unordered_map<std::string, IndexRecord> latest;
  if (!history.LatestIndex(target.Engine(), target.Site(), latest, error, true)) return false;
  for (const auto& [link, record] : latest) {
    const IndexAnswer answer{.state = IndexStateOfCode(record.state),
                             .pageStatus = record.pageStatus};
    index[link] = {.state = answer.state, .indexed = answer.CountsAsIndexed(), .time = record.time};
  }
  return true;
}

// Writes each attempt's rows to the history. Once a write failed (a full disk), no later one is
// tried; the count of accepted links the history lacks is kept for the user.
class AttemptRecorder {
 public:
  AttemptRecorder(History& history, std::string engine, std::string site,
                  std::function<std::int64_t()> now)
      : history_(history),
        engine_(std::move(engine)),
        site_(std::move(site)),
        now_(std::move(now)) {}

  bool Record(std::span<const Link> sent, const SendResult& result) {
    const std::vector<AttemptRecord> rows = AttemptRows(sent, result, now_(), site_, engine_);
    if (error_.empty() && history_.Record(rows, error_)) return true;
    unrecordedAccepted_ += static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(),
        [](const AttemptRecord& r) { return r.outcome == OutcomeName(Outcome::Accepted); }));
    return false;
  }

  std::string& Error() { return error_; }
  std::size_t UnrecordedAccepted() const { return unrecordedAccepted_; }

 private:
  History& history_;
  std::string engine_;
  std::string site_;
  std::function<std::int64_t()> now_;
  std::string error_;
  std::size_t unrecordedAccepted_ = 0;  // accepted by the engine, missing from the history
};

// The run's code once it has sent: a history that could not be written or a key the engine
// refused (settings to fix), links refused or left unsent, or the signal that ended it. Links
// left by --max are no failure: they go first next time; nor are those a quota leaves once the
// engine took some of them, which is every night's lot of a small quota. A quota spent before
// the engine took any link is exit 2.
ExitCode SentExitCode(ExitCode sourceExit, bool aborted, bool keyRefused,
                      const SubmitSummary& summary, const Reporter& reporter,
                      std::size_t requested) {
  ExitCode exitCode = sourceExit;
  const std::size_t sent = requested - reporter.Count(Outcome::NotSent);
  const std::size_t accepted = reporter.Count(Outcome::Accepted);
  if (aborted || keyRefused) {
    exitCode = kExitUsage;
  } else if (summary.quotaExhausted && accepted == 0) {
    exitCode = kExitQuota;
  } else if (summary.quotaExhausted) {
    // Only the requests the quota turned away may go unaccepted.
    if (accepted + reporter.Count(Outcome::QuotaExhausted) < sent) exitCode = kExitRefused;
  } else if (accepted < sent || reporter.Count(Outcome::NotSent) > 0) {
    exitCode = kExitRefused;
  }
  if (summary.stopCause == StopCause::Interrupt) exitCode = kExitInterrupted;
  if (summary.stopCause == StopCause::Terminate) exitCode = kExitTerminated;
  return exitCode;
}

// The report's "last run" and the quota the engine told. False (said) when it cannot be written.
bool RecordRunEnd(History& history, const Target& target, std::int64_t time, ExitCode exitCode,
                  std::optional<std::int64_t> remain, Reporter& reporter) {
  std::string error;
  if (history.RecordRun({.time = time,
                         .engine = target.Engine(),
                         .site = target.Site(),
                         .command = "push",
                         .exitCode = exitCode,
                         .remain = remain},
                        error)) {
    return true;
  }
  reporter.Error(Tr("the history could not be written: {}{}", error, OtherDatabase()));
  return false;
}

// What the history and the plan say of one engine's part before anything is sent.
struct TargetPlan {
  std::unordered_map<std::string, std::int64_t> accepted;
  EngineState state;
  SendPlan plan;
  Pause pause;
  std::int64_t now = 0;
};

bool PlanTarget(const Target& target, const std::vector<Link>& links, History* history,
                const CliOptions& o, CliContext& ctx, TargetPlan& out, std::string& error) {
  const std::string engine = target.Engine();
  const std::string site = target.Site();
  std::unordered_map<std::string, IndexKnown> index;
  if (history != nullptr && !site.empty() &&
      (!history->LastAccepted(engine, site, out.accepted, error) ||
       !history->ReadEngineState(engine, site, out.state, error) ||
       (target.Description().tellsIndex && !KnownIndex(*history, target, index, error)))) {
    return false;
  }
  out.now = ctx.now();
  out.plan = PlanSends(links, out.accepted,
                       {.order = o.order,
                        .now = out.now,
                        .resubmitAfterDays = o.resubmitAfterDays,
                        .force = o.force,
                        .recheckAfterDays = o.recheckAfterDays,
                        .day = target.Description().quotaDay},
                       index);
  // An engine an earlier run found over quota or failing is left alone until then.
  out.pause = PauseOf(out.state, out.now, target, o);
  return true;
}

// One engine's links after the page check.
struct Gated {
  std::vector<PlannedLink> send;                     // passed, or in a page's place
  std::vector<std::pair<Link, LinkResult>> refused;  // skipped, with why
  std::vector<PlannedLink> unchecked;                // not checked in this run: the next one's
  std::vector<PageVerdictRecord> rows;               // every verdict, for the history
  std::size_t unanswered = 0;                        // no answer came: sent unchecked
};

Gated Gate(const TargetPlan& planned, const PageCheck& check, const Target& target,
           const CliOptions& o) {
  const SendPlan& plan = planned.plan;
  const std::int64_t now = planned.now;
  Gated out;
  // A redirect's or canonical target that is in the plan already, or was accepted within
  // --resubmit-after, is not sent a second time.
  std::unordered_set<std::string> taken;
  for (const PlannedLink& p : plan.send) taken.insert(p.link.shown);
  for (const PlannedLink& p : plan.skipped) taken.insert(p.link.shown);
  const DayZone& day = target.Description().quotaDay;
  for (const auto& [link, time] : planned.accepted) {
    if (!o.force && o.resubmitAfterDays > 0 && !DaysPassed(day, time, now, o.resubmitAfterDays)) {
      taken.insert(link);
    }
  }
  for (const PlannedLink& p : plan.send) {
    const CheckedPage* checked = check.Find(p.link.shown);
    if (checked == nullptr) {
      out.unchecked.push_back(p);
      continue;
    }
    const PageJudgement j = JudgeFor(target, *checked);
    out.rows.push_back({.time = now,
                        .engine = target.Engine(),
                        .site = target.Site(),
                        .link = p.link.shown,
                        .reason = std::string(FailureReasonCode(j.reason)),
                        .message = j.message,
                        .sentAs = j.sendAs});
    if (j.unchecked) ++out.unanswered;
    if (j.reason == FailureReason::None) {
      out.send.push_back(p);
      continue;
    }
    out.refused.emplace_back(
        p.link, LinkResult{.outcome = Outcome::Skipped, .message = j.message, .reason = j.reason});
    // A redirect's target is sent in the one form every link takes, or not at all.
    const std::string sendAs = NormalLink(j.sendAs).value_or(std::string());
    if (!sendAs.empty() && taken.insert(sendAs).second) {
      PlannedLink instead = p;
      instead.link = {.sent = sendAs, .shown = sendAs, .date = p.link.date};
      out.send.push_back(std::move(instead));
    }
  }
  return out;
}

}  // namespace

std::string OtherDatabase() { return Tr(" (another file: --db PATH)"); }

std::vector<AttemptRecord> AttemptRows(std::span<const Link> sent, const SendResult& result,
                                       std::int64_t time, const std::string& site,
                                       const std::string& engine) {
  std::vector<AttemptRecord> rows;
  rows.reserve(sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const LinkVerdict v = i < result.verdict.links.size() ? result.verdict.links[i] : LinkVerdict{};
    rows.push_back({.time = time,
                    .site = site,
                    .link = sent[i].shown,
                    .httpStatus = result.httpStatus,
                    .outcome = std::string(OutcomeName(v.outcome)),
                    .message = v.message,
                    .engine = engine,
                    .reason = std::string(FailureReasonCode(v.reason))});
  }
  return rows;
}

bool TargetCandidates(const Target& target, const std::vector<Link>& links, History* history,
                      const CliOptions& o, CliContext& ctx, std::vector<Link>& candidates,
                      std::string& error) {
  TargetPlan planned;
  if (!PlanTarget(target, links, history, o, ctx, planned, error)) return false;
  if (!planned.pause.why.empty() && !o.dryRun) return true;
  candidates = LinksOf(planned.plan.send);
  return true;
}

PageJudgement JudgeFor(const Target& target, const CheckedPage& checked) {
  static const RobotsTxt kNone = RobotsTxt::AllowAll();
  return JudgePage(checked.page, checked.robots ? *checked.robots : kNone,
                   {.crawler = target.Description().crawler, .siteOrigin = target.SiteOrigin()});
}

TargetRun RunTarget(const Target& target, const std::vector<Link>& links, History* history,
                    Reporter& reporter, const CliOptions& o, CliContext& ctx, const RunStop& stop,
                    const PageCheck* check) {
  const std::string engine = target.Engine();
  const std::string site = target.Site();
  const ExitCode sourceExit = reporter.SourceErrors() > 0 ? kExitRefused : kExitOk;
  TargetPlan planned;
  std::string error;
  if (!PlanTarget(target, links, history, o, ctx, planned, error)) {
    reporter.Error(error + OtherDatabase());
    return {.exitCode = kExitUsage, .aborted = true};
  }
  const EngineState& state = planned.state;
  const Pause& pause = planned.pause;
  const bool remembered = history != nullptr && !site.empty();
  // The page check: only what passed (or goes in a page's place) is ordered into the budget.
  Gated gated;
  if (check != nullptr && (pause.why.empty() || o.dryRun)) {
    gated = Gate(planned, *check, target, o);
  } else {
    gated.send = planned.plan.send;
  }
  const SendPlan& plan = planned.plan;
  const int max = MaxFor(o, engine);
  const std::size_t budget =
      max > 0 ? std::min(gated.send.size(), static_cast<std::size_t>(max)) : gated.send.size();
  const std::span<const PlannedLink> thisRun(gated.send.data(), budget);
  std::vector<PlannedLink> leftOver(gated.send.begin() + static_cast<std::ptrdiff_t>(budget),
                                    gated.send.end());
  leftOver.insert(leftOver.end(), gated.unchecked.begin(), gated.unchecked.end());
  const std::span<const PlannedLink> left(leftOver);

  reporter.Begin(pause.why.empty() || o.dryRun ? thisRun.size() : 0, engine, site);
  for (const PlannedLink& p : plan.skipped) {
    if (p.placement == Placement::Indexed) {
      reporter.Result(p.link, {.outcome = Outcome::Skipped,
                               .message = Tr("the engine reports the page indexed"),
                               .reason = FailureReason::Indexed});
    } else {
      reporter.Result(p.link, {.outcome = Outcome::Skipped});
    }
  }
  for (const auto& [link, result] : gated.refused) reporter.Result(link, result);
  reporter.PageCheckUnchecked(gated.unanswered);
  if (remembered && !o.dryRun && !history->RecordPageVerdicts(gated.rows, error)) {
    reporter.Error(Tr("the history could not be written: {}{}", error, OtherDatabase()));
    return {.exitCode = kExitUsage, .aborted = true};
  }
  const auto reportLeft = [&](const std::string& why) {
    for (const PlannedLink& p : left) {
      reporter.Result(p.link, {.outcome = Outcome::NotSent, .message = why});
    }
  };
  // A spent quota leaves nothing to spend: say it instead of an unknown.
  const std::optional<std::int64_t> pauseRemain =
      pause.quota ? std::optional<std::int64_t>(0) : std::nullopt;
  if (o.dryRun) {
    // The order shown is the one a run sends in once any pause is over.
    if (!pause.why.empty()) reporter.Error(pause.why);
    const std::vector<Link> order = GroupedForRequests(target, LinksOf(thisRun));
    std::unordered_map<std::string, const PlannedLink*> byLink;
    for (const PlannedLink& p : thisRun) byLink.emplace(p.link.shown, &p);
    for (const Link& link : order) reporter.Planned(*byLink.at(link.shown));
    reportLeft(LeftForNextRun(max));
    reporter.Finish({.remain = pauseRemain, .exitCode = sourceExit, .quotaReached = pause.quota});
    return {.exitCode = sourceExit};
  }
  if (!pause.why.empty()) {
    reporter.Held(plan.send, pause.why);
    const ExitCode exitCode = std::max(sourceExit, pause.exitCode);
    reporter.Finish({.remain = pauseRemain,
                     .stopReason = pause.why,
                     .exitCode = exitCode,
                     .quotaReached = pause.quota});
    const bool aborted =
        !RecordRunEnd(*history, target, ctx.now(), exitCode, pauseRemain, reporter);
    return {.exitCode = aborted ? kExitUsage : exitCode, .aborted = aborted};
  }

  const std::vector<Link> toSend = GroupedForRequests(target, LinksOf(thisRun));
  EndingWatch watch;
  AttemptRecorder recorder(*history, engine, site, ctx.now);
  // The links the sending stopped before: told once it is known why.
  std::vector<std::pair<Link, FailureReason>> unsent;
  const SubmitSummary summary = SubmitOverConnections(
      target, toSend,
      {.retries = o.retries, .backoff = ctx.backoff, .sleep = ctx.sleep, .stop = &stop},
      {.onAttempt =
           [&](std::span<const Link> sent, const SendResult& result) {
             watch.See(result);
             return recorder.Record(sent, result);
           },
       .onResult =
           [&](const Link& link, const LinkResult& r) {
             if (r.outcome == Outcome::NotSent && r.message.empty()) {
               unsent.emplace_back(link, r.reason);
             } else {
               reporter.Result(link, r);
             }
           }},
      o.connections);

  bool aborted = summary.aborted;
  if (!aborted && remembered && watch.requested) {
    const std::int64_t end = ctx.now();
    const EngineState after =
        StateAfterRun(state, watch.Ending(), end, target.Description().quotaDay.NextMidnight(end));
    if (after != state && !history->WriteEngineState(engine, site, after, recorder.Error())) {
      aborted = true;
    }
  }
  if (aborted) {
    reporter.Error(Tr("the history could not be written: {}{}", recorder.Error(), OtherDatabase()));
    if (recorder.UnrecordedAccepted() > 0) {
      reporter.Error(
          Tr("{} accepted links are reported above but missing from the history; the "
             "next run sends them again",
             recorder.UnrecordedAccepted()));
    }
    reporter.HistoryError(recorder.Error(), recorder.UnrecordedAccepted());
  }
  // Once the quota is spent, every link left waits for it, --max's too: one reason, said alike.
  const std::string leftWhy = summary.quotaExhausted ? LeftByQuota() : LeftForNextRun(max);
  for (const auto& [link, reason] : unsent) {
    // Any other stop is told in the run's "stopped" line; its reason goes with each link.
    reporter.Result(link, {.outcome = Outcome::NotSent,
                           .message = summary.quotaExhausted ? leftWhy : std::string(),
                           .reason = reason});
  }
  ExitCode exitCode =
      SentExitCode(sourceExit, aborted, watch.keyRefused, summary, reporter, toSend.size());
  reportLeft(leftWhy);
  const std::optional<std::int64_t> remain =
      summary.quotaExhausted ? std::optional<std::int64_t>(summary.remain.value_or(0))
                             : summary.remain;
  if (!aborted && !RecordRunEnd(*history, target, ctx.now(), exitCode, remain, reporter)) {
    aborted = true;
    exitCode = kExitUsage;
  }
  reporter.Finish({.remain = remain,
                   .stopReason = summary.stopReason,
                   .exitCode = exitCode,
                   .quotaReached = summary.quotaExhausted});
  return {.exitCode = exitCode, .aborted = aborted};
}

}  // namespace quorvel::cli
