#pragma once
// What a site owner reads in "quorvel-push report", counted from the history's records: per site
// and engine, the figures of each local day of a period, the index coverage the engines told, the
// pages still not indexed long after they were accepted, and how each command last ended. The
// counting sees only records, so a test gives it rows and compares figures.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/local_time.h"
#include "history/history.h"

namespace quorvel::cli {

// A page accepted this long ago and still not indexed is listed.
inline constexpr std::int64_t kStaleAfterSeconds = std::int64_t{14} * 86400;

// The failed links of a row that names no reason (the engine said why in its own words) count
// under this code.
inline constexpr const char* kOtherReason = "other";

struct ReportPeriod {
  std::int64_t now = 0;  // seconds since 1970, UTC: its local day is the period's last
  int days = 30;         // local days, today included
  std::function<ZoneAt(std::int64_t)> zoneAt;  // the machine's zone at an instant
};

struct DayFigures {
  std::string day;                        // the local date, "2026-12-14"
  int sent = 0;                           // attempts but skipped, not_sent and would_send
  int accepted = 0;                       //
  int refused = 0;                        // not_same_site, not_valid, refused, quota_exhausted
  int failed = 0;                         //
  std::map<std::string, int> failedBy;    // reason code (kOtherReason for none) → failed links
  std::optional<std::int64_t> quotaLeft;  // the last run end's `remain` of the day
  bool operator==(const DayFigures&) const = default;
};

struct CoverageFigures {
  int indexed = 0;  // Google's PASS; Bing's crawl of a page that answered 200
  int notIndexed = 0;
  int unknown = 0;
  int Known() const { return indexed + notIndexed + unknown; }
  bool operator==(const CoverageFigures&) const = default;
};

struct StalePage {
  std::string link;
  std::int64_t accepted = 0;  // the engine's first acceptance
  std::string state;          // the latest answer's code: not_indexed or not_crawled
  std::string coverage;       // the answer's "coverage" field; empty when it gave none
  bool operator==(const StalePage&) const = default;
};

struct LastRun {
  std::string command;  // "push", "status"
  std::int64_t time = 0;
  int exitCode = 0;
  bool operator==(const LastRun&) const = default;
};

struct SiteEngineReport {
  std::string site;
  std::string engine;
  std::vector<DayFigures> days;             // oldest first; only days with a link sent or a quota
  std::optional<CoverageFigures> coverage;  // when the engine answered about any page
  std::vector<StalePage> stale;             // longest ago accepted first
  std::vector<LastRun> runs;                // the last of each command, by command
  DayFigures Total() const;                 // the period's sums (no day, no quota)
};

struct SiteReport {
  ReportPeriod period;
  std::vector<std::string> dayList;  // every local date of the period, oldest first
  // The failure reason codes every day's figures are given for: every known code and
  // kOtherReason, then any other code the history holds.
  std::vector<std::string> reasons;
  std::vector<SiteEngineReport> parts;  // by site, then engine

  // "2026-12-14T18:58:01+08:00" in the period's zone.
  std::string LocalTime(std::int64_t utcSeconds) const;
  // "2026-12-14".
  std::string LocalDate(std::int64_t utcSeconds) const;
};

// Counts records as they come, in the history's order, and gives the report at the end.
class SiteReportTally {
 public:
  explicit SiteReportTally(ReportPeriod period);
  void Add(const AttemptRecord& attempt);
  void Add(const IndexRecord& answer);
  void Add(const RunRecord& run);
  SiteReport Result() const;

 private:
  using Key = std::pair<std::string, std::string>;  // site, engine
  struct Latest {
    std::int64_t time = 0;
    std::string state;
    int pageStatus = 0;
    std::string fields;
  };
  struct Quota {
    std::int64_t time = 0;
    std::int64_t remain = 0;
  };
  struct Part {
    std::map<std::int64_t, DayFigures> days;                      // by local day number
    std::map<std::int64_t, Quota> quota;                          // by local day number
    std::unordered_map<std::string, std::int64_t> firstAccepted;  // by link
    std::unordered_map<std::string, Latest> latest;               // by link
    std::map<std::string, LastRun> runs;                          // by command
  };
  // The local day number of `time` when it lies in the period.
  std::optional<std::int64_t> DayOf(std::int64_t time) const;

  ReportPeriod period_;
  std::int64_t today_ = 0;
  std::map<Key, Part> parts_;
  std::map<std::string, int> otherReasons_;  // codes beyond the known ones
};

// Reads every attempt, index answer and run end of `history` into the report.
bool ReadSiteReport(History& history, const ReportPeriod& period, SiteReport& report,
                    std::string& error);

}  // namespace quorvel::cli
