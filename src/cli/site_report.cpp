/*
 * Turns the history's attempt, index-answer and run-end rows into per-site, per-engine report
 * figures. SiteReportTally keeps one Part per site and engine pair, filled by the three Add
 * overloads as ReadSiteReport feeds rows in history order: attempts become daily counts and first
 * acceptances, index answers the latest answer per link, run ends the last run per command and the
 * day's last quota. Result then lays out the period's dates, the reason codes, and each pair's
 * days, coverage, stale pages and runs.
 */
#include "cli/site_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <tuple>

#include "engines/failure_reason.h"
#include "engines/inspector.h"
#include "engines/link_outcome.h"

namespace quorvel::cli {
namespace {

constexpr std::int64_t kDay = 86400;

// Rounds toward minus infinity where / truncates toward zero: FloorDiv(-1, 86400) is 0 - 1 = -1,
// so an instant just before 1970 lies on day -1, not day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

enum class Kind : std::uint8_t { NotSent, Accepted, Refused, Failed, OtherSent };

Kind KindOf(std::string_view outcome) {
  const auto is = [outcome](Outcome o) { return outcome == OutcomeName(o); };
  // Skipped, not_sent and would_send never reached the engine, so they stay out of the day's sent
  // count.
  if (is(Outcome::Skipped) || is(Outcome::NotSent) || is(Outcome::WouldSend)) return Kind::NotSent;
  if (is(Outcome::Accepted)) return Kind::Accepted;
  if (is(Outcome::NotSameSite) || is(Outcome::NotValid) || is(Outcome::Refused) ||
      is(Outcome::QuotaExhausted)) {
    return Kind::Refused;
  }
  if (is(Outcome::Failed)) return Kind::Failed;
  return Kind::OtherSent;  // a name of a later version: it was sent, no more is known
}

bool IsKnownReason(std::string_view code) {
  return std::any_of(
      std::begin(kFailureReasons), std::end(kFailureReasons),
      [code](const ReasonDescription& r) { return FailureReasonCode(r.reason) == code; });
}

// "2026-12-14" of a local day number.
std::string DateOfDay(std::int64_t day) { return OffsetTime(day * kDay, 0).substr(0, 10); }

// The "coverage" field of an answer's fields (a JSON object), or "".
std::string CoverageField(const std::string& fields) {
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and so
  // gives an empty string.
  const nlohmann::json object = nlohmann::json::parse(fields, nullptr, false);
  if (!object.is_object()) return {};
  const auto it = object.find("coverage");
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

DayFigures SiteEngineReport::Total() const {
  DayFigures total;
  for (const DayFigures& d : days) {
    total.sent += d.sent;
    total.accepted += d.accepted;
    total.refused += d.refused;
    total.failed += d.failed;
    // quotaLeft and day stay unset, since a quota is not summed across days.
    for (const auto& [reason, count] : d.failedBy) total.failedBy[reason] += count;
  }
  return total;
}

std::string SiteReport::LocalTime(std::int64_t utcSeconds) const {
  const int offset = period.zoneAt ? period.zoneAt(utcSeconds).offsetSeconds : 0;
  return OffsetTime(utcSeconds, offset);
}

std::string SiteReport::LocalDate(std::int64_t utcSeconds) const {
  return LocalTime(utcSeconds).substr(0, 10);
}

SiteReportTally::SiteReportTally(ReportPeriod period) : period_(std::move(period)) {
  const int offset = period_.zoneAt ? period_.zoneAt(period_.now).offsetSeconds : 0;
  today_ = FloorDiv(period_.now + offset, kDay);
}

std::optional<std::int64_t> SiteReportTally::DayOf(std::int64_t time) const {
  // A zone is never a day and more from UTC, so rows long before the period need no zone.
  if (time < period_.now - (static_cast<std::int64_t>(period_.days) + 2) * kDay) {
    return std::nullopt;
  }
  const int offset = period_.zoneAt ? period_.zoneAt(time).offsetSeconds : 0;
  const std::int64_t day = FloorDiv(time + offset, kDay);
  // The period is the days local days ending today: with today_ at 20000 and days at 30, days
  // 19971 through 20000 count.
  if (day > today_ || day <= today_ - period_.days) return std::nullopt;
  return day;
}

void SiteReportTally::Add(const AttemptRecord& attempt) {
  Part& part = parts_[{attempt.site, attempt.engine}];
  const Kind kind = KindOf(attempt.outcome);
  if (kind == Kind::Accepted) {
    // First acceptances are kept before the period check below, so a page accepted long before the
    // period can still be found stale.
    const auto [it, added] = part.firstAccepted.try_emplace(attempt.link, attempt.time);
    if (!added) it->second = std::min(it->second, attempt.time);
  }
  if (kind == Kind::NotSent) return;
  const std::optional<std::int64_t> day = DayOf(attempt.time);
  if (!day) return;
  DayFigures& figures = part.days[*day];
  ++figures.sent;
  switch (kind) {
    case Kind::Accepted:
      ++figures.accepted;
      break;
    case Kind::Refused:
      ++figures.refused;
      break;
    case Kind::Failed: {
      ++figures.failed;
      const std::string reason = attempt.reason.empty() ? kOtherReason : attempt.reason;
      ++figures.failedBy[reason];
      // Reasons neither known nor other are gathered so Result can list them after the known
      // codes.
      if (!IsKnownReason(reason) && reason != kOtherReason) ++otherReasons_[reason];
      break;
    }
    case Kind::NotSent:
    case Kind::OtherSent:
      break;
  }
}

void SiteReportTally::Add(const IndexRecord& answer) {
  Latest& latest = parts_[{answer.site, answer.engine}].latest[answer.link];
  // Rows come in the order given, so of two at the same second the later one is the newer.
  if (answer.time < latest.time) return;
  latest = {.time = answer.time,
            .state = answer.state,
            .pageStatus = answer.pageStatus,
            .fields = answer.fields};
}

void SiteReportTally::Add(const RunRecord& run) {
  Part& part = parts_[{run.site, run.engine}];
  const auto [it, added] = part.runs.try_emplace(run.command, LastRun{});
  // Of two ends of a command at the same second, the later row wins.
  if (added || run.time >= it->second.time) {
    it->second = {.command = run.command, .time = run.time, .exitCode = run.exitCode};
  }
  if (!run.remain) return;
  const std::optional<std::int64_t> day = DayOf(run.time);
  if (!day) return;
  Quota& quota = part.quota[*day];
  // Of the day's run ends that report remain, the latest sets quotaLeft, a tie going to the later
  // row.
  if (run.time >= quota.time) quota = {.time = run.time, .remain = *run.remain};
}

SiteReport SiteReportTally::Result() const {
  SiteReport report{.period = period_};
  for (std::int64_t day = today_ - period_.days + 1; day <= today_; ++day) {
    report.dayList.push_back(DateOfDay(day));
  }
  for (const ReasonDescription& r : kFailureReasons) {
    report.reasons.emplace_back(FailureReasonCode(r.reason));
  }
  report.reasons.emplace_back(kOtherReason);
  for (const auto& [code, count] : otherReasons_) report.reasons.push_back(code);

  for (const auto& [key, part] : parts_) {
    SiteEngineReport out{.site = key.first, .engine = key.second};
    std::map<std::int64_t, DayFigures> days = part.days;
    // A day with a quota but no attempt gets all-zero figures, so it still shows its quotaLeft.
    for (const auto& [day, quota] : part.quota) days[day].quotaLeft = quota.remain;
    for (auto& [day, figures] : days) {
      figures.day = DateOfDay(day);
      out.days.push_back(std::move(figures));
    }
    if (!part.latest.empty()) out.coverage.emplace();
    for (const auto& [link, latest] : part.latest) {
      const IndexState state = IndexStateOfCode(latest.state);
      const IndexAnswer answer{.state = state, .pageStatus = latest.pageStatus};
      // CountsAsIndexed decides from state and page status together; only what it rejects is split
      // into unknown and not indexed.
      if (answer.CountsAsIndexed()) {
        ++out.coverage->indexed;
      } else if (state == IndexState::Unknown) {
        ++out.coverage->unknown;
      } else {
        ++out.coverage->notIndexed;
      }
      // Only not-indexed and not-crawled pages whose first acceptance is more than
      // kStaleAfterSeconds before now are listed as stale; a page this engine never accepted is
      // not.
      if (state != IndexState::NotIndexed && state != IndexState::NotCrawled) continue;
      const auto accepted = part.firstAccepted.find(link);
      if (accepted == part.firstAccepted.end() ||
          period_.now - accepted->second <= kStaleAfterSeconds) {
        continue;
      }
      out.stale.push_back({.link = link,
                           .accepted = accepted->second,
                           .state = latest.state,
                           .coverage = CoverageField(latest.fields)});
    }
    std::sort(out.stale.begin(), out.stale.end(), [](const StalePage& a, const StalePage& b) {
      return std::tie(a.accepted, a.link) < std::tie(b.accepted, b.link);
    });
    for (const auto& [command, run] : part.runs) out.runs.push_back(run);
    // A pair with no day in the period, no index answer and no run end is left out.
    if (out.days.empty() && !out.coverage && out.runs.empty()) continue;
    report.parts.push_back(std::move(out));
  }
  return report;
}

bool ReadSiteReport(History& history, const ReportPeriod& period, SiteReport& report,
                    std::string& error) {
  SiteReportTally tally(period);
  const bool read = history.ForEach(
                        [&](const AttemptRecord& a) {
                          tally.Add(a);
                          return true;
                        },
                        error) &&
                    history.ForEachIndex(
                        [&](const IndexRecord& a) {
                          tally.Add(a);
                          return true;
                        },
                        error) &&
                    history.ForEachRun(
                        [&](const RunRecord& r) {
                          tally.Add(r);
                          return true;
                        },
                        error);
  // Attempts, then index answers, then run ends are read; the first read that fails stops the
  // rest, leaves report untouched and returns false.
  if (!read) return false;
  report = tally.Result();
  return true;
}

}  // namespace quorvel::cli
