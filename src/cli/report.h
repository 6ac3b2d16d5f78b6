#pragma once
// What quorvel-push tells. For people: a progress bar on a terminal's stderr, else one plain line
// per link on stderr (the links not sent counted in one line per reason: a small quota leaves
// hundreds each night, and a log wants the why, not the list), and a summary table on stdout, in
// the user's language, with control characters of links and messages made visible. For programs
// (--json): one JSON object per link and a summary object on stdout, nothing else there.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/send_order.h"
#include "cli/submitter.h"
#include "engines/link_outcome.h"
#include "sources/link_sources.h"

namespace quorvel::cli {

// The outcomes of every engine part of a run of many sites (--sites), for its total.
struct RunTotals {
  std::array<std::size_t, kOutcomeCount> counts{};
  std::size_t sites = 0;
  std::vector<std::string> siteErrors;  // "[NAME] why" of each site that could not run
};

// The total of a run of many sites: after every site's own summaries.
void WriteTotals(const RunTotals& totals, int exitCode, bool json, std::ostream& out);

struct ReportOptions {
  std::ostream& out;
  std::ostream& err;
  bool json = false;
  bool terminal = false;  // stderr is a terminal
  bool dryRun = false;
  bool severalTargets = false;  // lines, progress and summaries name their engine
  bool pageCheck = false;       // each summary tells the page check's counts
  std::string siteName;         // a run of many sites: the site's [NAME], in every line
  RunTotals* totals = nullptr;  // a run of many sites: each summary's counts are added here
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// How a target's part ended, for its summary.
struct PartEnd {
  std::optional<std::int64_t> remain;  // the quota the API last told
  std::string stopReason;
  int exitCode = 0;
  bool quotaReached = false;  // the engine's quota for the day is spent, in this run or before
};

class Reporter {
 public:
  explicit Reporter(ReportOptions options);

  void Sources(const Collection& collection);
  // A target's part of the run: counts start again; the engine names its lines and summary.
  void Begin(std::size_t toSend, std::string engine = {}, std::string site = {});
  void Result(const Link& link, const LinkResult& result);
  // --dry-run: a link that would be sent, with its date and why it stands where it does.
  void Planned(const PlannedLink& planned);
  // Links not sent because the engine is paused: each one's object in --json, no line else.
  void Held(std::span<const PlannedLink> links, const std::string& message);
  void Error(const std::string& message);
  // The proxy the next engine's requests go through, as it may be shown ("direct" for none at
  // all); empty: the environment's, or none. Its summary names it.
  void EngineProxy(std::string shown) { proxy_ = std::move(shown); }
  // What the page check asked of the sites, for the whole run: told once, and in each summary.
  void PageCheckDone(std::size_t fetched, std::size_t notModified, std::size_t reused);
  // Pages the check could not fetch, sent unchecked: counted in the engine's summary.
  void PageCheckUnchecked(std::size_t pages) { unchecked_ = pages; }
  // The history could not be written: the summary says so, and how many accepted links it lacks.
  void HistoryError(std::string error, std::size_t acceptedNotRecorded);
  // The lines of the links not sent (without a terminal or --json), then the summary table or
  // object.
  void Finish(const PartEnd& end);

  std::size_t Count(Outcome outcome) const { return counts_[static_cast<std::size_t>(outcome)]; }
  std::size_t SourceErrors() const { return sourceErrors_.size(); }

 private:
  void Progress(bool last);
  std::string Label() const;  // "engine: " when several targets share the run

  ReportOptions o_;
  std::array<std::size_t, kOutcomeCount> counts_{};
  // Links the page check skipped (or sent in another address's form), by reason; not in counts_.
  std::array<std::size_t, std::size(kPageCheckReasons)> checkCounts_{};
  std::size_t unchecked_ = 0;
  std::array<std::size_t, 3> pageRequests_{};  // fetched, not modified, reused
  struct SourceError {
    std::string source;
    std::string words;
    std::string reason;  // FailureReasonCode; empty: no fetch failed
  };
  std::vector<SourceError> sourceErrors_;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point lastDrawn_{};
  bool progressShown_ = false;
  std::string engine_;
  std::string site_;
  std::string historyError_;
  std::string proxy_;
  std::size_t unrecordedAccepted_ = 0;
  // Links not sent, counted by their message in the order first seen; said in Finish.
  std::vector<std::pair<std::string, std::size_t>> notSent_;
};

}  // namespace quorvel::cli
