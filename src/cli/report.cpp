/*
 * Prints a run's progress and results, as text on a terminal or as JSON lines. A Reporter serves
 * one part of a run, that is one engine and site. Begin resets its counts and clock; Result,
 * Planned and Held count each link and print it; Finish writes the part's summary and adds its
 * outcome counts into the shared RunTotals. WriteTotals prints those totals once all parts are
 * done. Page-check reasons are counted apart from outcomes. On a terminal they still show per
 * link, while plain NotSent lines are grouped by message and printed in Finish.
 */
#include "cli/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/json_text.h"
#include "cli/order_messages.h"
#include "cli/source_failure.h"
#include "cli/visible_text.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;

std::string Dump(const Json& json) { return JsonText(json); }

// Rounds to whole seconds: 125.4 gives "2:05", 3725 gives "1:02:05"; under an hour there is no
// hour field.
std::string Duration(double seconds) {
  const long long s = std::llround(seconds);
  char text[32];
  if (s >= 3600) {
    (void)std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    (void)std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

struct Row {
  MessageKey label;
  Outcome outcome;
};
// The order here is the order of rows in the text tables and of keys written in the JSON
// summaries.
constexpr Row kRows[] = {
    {"accepted", Outcome::Accepted},  {"not same site", Outcome::NotSameSite},
    {"not valid", Outcome::NotValid}, {"skipped (already sent)", Outcome::Skipped},
    {"not sent", Outcome::NotSent},   {"over quota", Outcome::QuotaExhausted},
    {"refused", Outcome::Refused},    {"failed", Outcome::Failed},
};

// The summary's words for each of the page check's reasons, in kPageCheckReasons' order.
constexpr MessageKey kCheckLabels[] = {"page not 200",       "page redirects",
                                       "other form of site", "robots.txt disallows",
                                       "page says noindex",  "other canonical"};
static_assert(std::size(kCheckLabels) == std::size(kPageCheckReasons));

// Callers pass only reasons that IsPageCheckReason accepts, so the loop finds one; any other
// reason would fall to index 0.
std::size_t CheckIndex(FailureReason reason) {
  for (std::size_t i = 0; i < std::size(kPageCheckReasons); ++i) {
    if (kPageCheckReasons[i] == reason) return i;
  }
  return 0;
}

// "1 link", "287 links".
std::string LinkCount(std::size_t count) {
  return count == 1 ? Tr("1 link") : Tr("{} links", count);
}

// How many columns a terminal gives `text`: a CJK character takes two.
std::size_t Columns(const std::string& text) {
  // Counts each UTF-8 lead byte and skips continuation bytes (10xxxxxx). A lead byte of 0xE0 or
  // more, that is a sequence of three or four bytes, counts as two columns: "é" is 1 and a CJK
  // character is 2.
  std::size_t columns = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) columns += byte >= 0xE0 ? 2 : 1;
  }
  return columns;
}

// A label padded to `width` columns, then a value right-aligned in 9 more.
std::string TableLine(const std::string& label, const std::string& value) {
  // With label "failed" (6 columns) and value "12" (2), the line is 18 spaces of padding, 7 more,
  // then "12". A label of 24 columns or more gets no padding at all.
  constexpr std::size_t kLabel = 24;
  constexpr std::size_t kValue = 9;
  const std::size_t labelColumns = Columns(label);
  const std::size_t valueColumns = Columns(value);
  return label + std::string(labelColumns < kLabel ? kLabel - labelColumns : 0, ' ') +
         std::string(valueColumns < kValue ? kValue - valueColumns : 0, ' ') + value + "\n";
}

}  // namespace

Reporter::Reporter(ReportOptions options) : o_(std::move(options)) {
  // A clock can be supplied so progress timing can be driven from outside; by default it is the
  // steady clock.
  if (!o_.clock) o_.clock = [] { return std::chrono::steady_clock::now(); };
}

void Reporter::Error(const std::string& message) { o_.err << "quorvel-push: " << message << "\n"; }

void Reporter::Sources(const Collection& collection) {
  for (const SourceReport& s : collection.sources) {
    if (!s.error.empty()) {
      const SourceFailure failure = SourceFailureOf(s);
      // Failed sources are both kept, for the JSON summary's source_errors, and printed at once. A
      // note is printed only when there is no error, while skipped entries are printed in either
      // case.
      sourceErrors_.push_back({.source = s.name,
                               .words = failure.words,
                               .reason = std::string(FailureReasonCode(failure.reason))});
      Error(Visible(s.name + ": " + failure.words));
    } else if (!s.note.empty()) {
      Error(Visible(s.name + ": " + s.note));
    }
    for (const std::string& skipped : s.skipped) Error(Visible(s.name + ": " + skipped));
  }
}

void Reporter::PageCheckDone(std::size_t fetched, std::size_t notModified, std::size_t reused) {
  pageRequests_ = {fetched, notModified, reused};
  // A run that asked for, reused and fetched nothing prints no page-check line.
  if (o_.json || (fetched == 0 && notModified == 0 && reused == 0)) return;
  Error(Tr("page check: {} pages fetched, {} unchanged since the last check, {} checked recently",
           fetched, notModified, reused));
}

void Reporter::HistoryError(std::string error, std::size_t acceptedNotRecorded) {
  historyError_ = std::move(error);
  unrecordedAccepted_ = acceptedNotRecorded;
}

// Begin resets the per-part state. sourceErrors_ and pageRequests_ are not reset here and keep
// what Sources and PageCheckDone set.
void Reporter::Begin(std::size_t toSend, std::string engine, std::string site) {
  total_ = toSend;
  done_ = 0;
  counts_ = {};
  checkCounts_ = {};
  unchecked_ = 0;
  progressShown_ = false;
  engine_ = std::move(engine);
  site_ = std::move(site);
  historyError_.clear();
  unrecordedAccepted_ = 0;
  notSent_.clear();
  start_ = o_.clock();
}

std::string Reporter::Label() const {
  const bool named = o_.severalTargets && !engine_.empty();
  // With a site name the prefix is "[site] engine: ", the engine named only when the run has
  // several targets.
  if (o_.siteName.empty()) return named ? engine_ + ": " : std::string();
  return "[" + o_.siteName + "] " + (named ? engine_ + ": " : std::string());
}

void WriteTotals(const RunTotals& totals, int exitCode, bool json, std::ostream& out) {
  // JSON gives one {"total": {...}} line with every outcome of kRows, the site counts and the exit
  // code; text gives a header and one table row each.
  if (json) {
    Json total = Json::object();
    for (const Row& row : kRows) {
      total[std::string(OutcomeName(row.outcome))] =
          totals.counts[static_cast<std::size_t>(row.outcome)];
    }
    total["sites"] = totals.sites;
    total["site_errors"] = totals.siteErrors;
    total["exit_code"] = exitCode;
    out << Dump({{"total", total}}) << "\n";
    return;
  }
  out << Tr("total ({} sites)", totals.sites) << "\n";
  for (const Row& row : kRows) {
    out << TableLine(Tr(row.label),
                     std::to_string(totals.counts[static_cast<std::size_t>(row.outcome)]));
  }
  out << TableLine(Tr("exit code"), std::to_string(exitCode));
}

void Reporter::Result(const Link& link, const LinkResult& result) {
  // A link skipped for a page-check reason is counted only in checkCounts_, so it never appears
  // among the outcome rows.
  const bool checked = IsPageCheckReason(result.reason);
  if (checked) {
    ++checkCounts_[CheckIndex(result.reason)];
  } else {
    ++counts_[static_cast<std::size_t>(result.outcome)];
  }
  // Skipped links are not counted as done and do not move the progress bar, since total_ counts
  // only links to send.
  if (result.outcome != Outcome::Skipped) ++done_;
  if (o_.json) {
    Json line = {{"link", link.shown},
                 {"outcome", OutcomeName(result.outcome)},
                 {"http_status", result.httpStatus},
                 {"message", result.message},
                 {"attempts", result.attempts},
                 {"reason", std::string(FailureReasonCode(result.reason))}};
    if (link.date) line["date"] = FormatLinkDate(*link.date);
    if (!engine_.empty()) line["engine"] = engine_;
    if (!o_.siteName.empty()) line["site"] = o_.siteName;
    o_.out << Dump(line) << "\n";
  } else if (result.outcome == Outcome::WouldSend) {
    o_.out << Label() << Visible(link.shown) << "\n";
  } else if (!o_.terminal && !checked && result.outcome == Outcome::NotSent) {
    const auto same = std::find_if(notSent_.begin(), notSent_.end(), [&](const auto& group) {
      return group.first == result.message;
    });
    if (same == notSent_.end()) {
      notSent_.emplace_back(result.message, 1);
    } else {
      ++same->second;
    }
  } else if (!o_.terminal || checked) {
    // Why a page is not sent shows on a terminal too: it is the owner's to mend.
    if (o_.terminal && progressShown_) o_.err << "\r\033[K";
    o_.err << Label() << OutcomeName(result.outcome) << " " << Visible(link.shown);
    if (!result.message.empty()) o_.err << " (" << Visible(result.message) << ")";
    o_.err << "\n";
  }
  // The bar is always redrawn when the last link is done, however recent the previous draw.
  if (o_.terminal && result.outcome != Outcome::Skipped) Progress(done_ == total_);
}

void Reporter::Planned(const PlannedLink& planned) {
  ++counts_[static_cast<std::size_t>(Outcome::WouldSend)];
  ++done_;
  // In Placement's order.
  static constexpr const char* kPlacements[] = {"new",    "changed", "recheck",
                                                "resend", "skipped", "indexed"};
  // kPlacements is indexed by Placement's value, and this keeps its length tied to the enum's last
  // member.
  static_assert(std::size(kPlacements) == static_cast<std::size_t>(Placement::Indexed) + 1);
  if (o_.json) {
    const auto date = [](const std::optional<std::int64_t>& at) {
      return at ? Json(FormatLinkDate(*at)) : Json(nullptr);
    };
    Json line = {{"link", planned.link.shown},
                 {"outcome", OutcomeName(Outcome::WouldSend)},
                 {"date", date(planned.link.date)},
                 {"placement", kPlacements[static_cast<std::size_t>(planned.placement)]},
                 {"accepted", date(planned.accepted)},
                 {"why", WhyPlaced(planned)}};
    if (!engine_.empty()) line["engine"] = engine_;
    if (!o_.siteName.empty()) line["site"] = o_.siteName;
    o_.out << Dump(line) << "\n";
    return;
  }
  o_.out << Label() << Visible(planned.link.shown) << "\t" << ShownDate(planned) << "\t"
         << WhyPlaced(planned) << "\n";
}

void Reporter::Held(std::span<const PlannedLink> links, const std::string& message) {
  // Held links count as NotSent in one step; in text mode they print nothing.
  counts_[static_cast<std::size_t>(Outcome::NotSent)] += links.size();
  if (!o_.json) return;
  for (const PlannedLink& planned : links) {
    Json line = {{"link", planned.link.shown},
                 {"outcome", OutcomeName(Outcome::NotSent)},
                 {"http_status", 0},
                 {"message", message},
                 {"attempts", 0}};
    if (!engine_.empty()) line["engine"] = engine_;
    if (!o_.siteName.empty()) line["site"] = o_.siteName;
    o_.out << Dump(line) << "\n";
  }
}

void Reporter::Progress(bool last) {
  const auto now = o_.clock();
  // Redraws are throttled to one per 100 ms except for the last one, which always draws.
  if (!last && progressShown_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  progressShown_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
  constexpr std::size_t kWidth = 30;
  // An empty part shows a full bar. Otherwise 10 of 40 done gives 10*30/40 = 7 '#' and 23 '-'.
  const std::size_t filled = total_ == 0 ? kWidth : done_ * kWidth / total_;
  char line[200];
  (void)std::snprintf(
      line, sizeof line, "\r%s[%s%s] %zu/%zu  %.1f/s  %s left ", Label().c_str(),
      std::string(filled, '#').c_str(), std::string(kWidth - filled, '-').c_str(), done_, total_,
      rate, rate > 0 ? Duration(static_cast<double>(total_ - done_) / rate).c_str() : "?");
  o_.err << line << std::flush;
}

void Reporter::Finish(const PartEnd& end) {
  const std::optional<std::int64_t>& remain = end.remain;
  const std::string& stopReason = end.stopReason;
  if (o_.totals != nullptr) {
    // Only the outcome counts are added to the totals, not the page-check ones, so checked links
    // are missing from the run's total table.
    for (std::size_t i = 0; i < counts_.size(); ++i) o_.totals->counts[i] += counts_[i];
  }
  if (progressShown_) o_.err << "\n";
  for (const auto& [message, count] : notSent_) {
    o_.err << Label() << OutcomeName(Outcome::NotSent) << " " << LinkCount(count);
    if (!message.empty()) o_.err << " (" << Visible(message) << ")";
    o_.err << "\n";
  }
  notSent_.clear();
  // The stop reason goes to stderr in both text and JSON mode, before the summary.
  if (!stopReason.empty()) Error(Label() + Tr("stopped: {}", Visible(stopReason)));
  if (o_.json) {
    Json summary = Json::object();
    for (const Row& row : kRows)
      summary[std::string(OutcomeName(row.outcome))] = Count(row.outcome);
    if (o_.dryRun) summary["would_send"] = Count(Outcome::WouldSend);
    summary["remain"] = remain ? Json(*remain) : Json(nullptr);
    Json sourceErrors = Json::array();
    for (const SourceError& e : sourceErrors_) {
      sourceErrors.push_back({{"source", e.source},
                              {"error", e.words},
                              {"reason", e.reason.empty() ? Json(nullptr) : Json(e.reason)}});
    }
    summary["source_errors"] = std::move(sourceErrors);
    summary["stop_reason"] = stopReason;
    summary["exit_code"] = end.exitCode;
    summary["quota_reached"] = end.quotaReached;
    if (!historyError_.empty()) {
      summary["history_error"] = historyError_;
      summary["accepted_not_in_history"] = unrecordedAccepted_;
    }
    if (!engine_.empty()) {
      summary["engine"] = engine_;
      summary["site"] = site_;
      summary["proxy"] = proxy_.empty() ? Json(nullptr) : Json(proxy_);
    }
    // In a run of many sites, "site" is the section's name, and the engine's own site moves to
    // "engine_site".
    if (!o_.siteName.empty()) {
      // In a run of many sites "site" is the section's name; the engine's key moves aside.
      if (summary.contains("site")) summary["engine_site"] = summary["site"];
      summary["site"] = o_.siteName;
    }
    if (o_.pageCheck) {
      Json check = Json::object();
      for (std::size_t i = 0; i < std::size(kPageCheckReasons); ++i) {
        check[std::string(FailureReasonCode(kPageCheckReasons[i]))] = checkCounts_[i];
      }
      check["unchecked"] = unchecked_;
      // pageRequests_ keeps, in order, the fetched, not-modified and reused counts from
      // PageCheckDone.
      check["fetched"] = pageRequests_[0];
      check["not_modified"] = pageRequests_[1];
      check["reused"] = pageRequests_[2];
      summary["page_check"] = check;
    }
    o_.out << Dump({{"summary", summary}}) << "\n";
    return;
  }
  // A dry run prints only one summary line to stderr, with page-check counts appended only where
  // they are nonzero, and no table.
  if (o_.dryRun) {
    o_.err << Label()
           << Tr("{} to send, {} skipped (already sent)", Count(Outcome::WouldSend),
                 Count(Outcome::Skipped));
    if (Count(Outcome::NotSent) > 0) o_.err << Tr(", {} not sent", Count(Outcome::NotSent));
    for (std::size_t i = 0; i < std::size(kPageCheckReasons); ++i) {
      if (checkCounts_[i] > 0) o_.err << ", " << Tr(kCheckLabels[i]) << " " << checkCounts_[i];
    }
    o_.err << "\n";
    return;
  }
  // Several targets each get a heading with the engine and its site above their table; a single
  // target prints the table bare.
  if (o_.severalTargets && !engine_.empty()) {
    o_.out << engine_ << " (" << Visible(site_) << ")\n";
  }
  for (const Row& row : kRows)
    o_.out << TableLine(Tr(row.label), std::to_string(Count(row.outcome)));
  for (std::size_t i = 0; i < std::size(kPageCheckReasons); ++i) {
    if (checkCounts_[i] > 0)
      o_.out << TableLine(Tr(kCheckLabels[i]), std::to_string(checkCounts_[i]));
  }
  if (unchecked_ > 0) o_.out << TableLine(Tr("sent unchecked"), std::to_string(unchecked_));
  // A part whose reply told no quota shows it as unknown rather than as zero.
  o_.out << TableLine(Tr("remaining quota"), remain ? std::to_string(*remain) : Tr("unknown"));
  if (!historyError_.empty()) {
    o_.out << Tr("history not written: {} ({} accepted links missing from it)",
                 Visible(historyError_), unrecordedAccepted_)
           << "\n";
  }
}

}  // namespace quorvel::cli
