#pragma once
// The history of every submission attempt, in an SQLite database (WAL journal, one transaction
// per request): a run that is killed loses at most the requests in flight (and, over several
// connections, the replies held back until the link before them is answered, since attempts
// are recorded in the links' order), and two runs at once wait for each other's short writes
// instead of failing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "history/engine_state.h"

struct sqlite3;

namespace quorvel::cli {

struct AttemptRecord {
  std::int64_t time = 0;         // seconds since 1970, UTC
  std::string site;              // ApiSite of the API address
  std::string link;              // UTF-8
  int httpStatus = 0;            // 0: no reply
  std::string outcome;           // OutcomeName
  std::string message;           // the API's message, or the failure
  std::string engine = "baidu";  // Target::Engine; databases from before engines were kept say so
  std::string reason;            // why it failed (failure_reason.h); empty before reasons were kept
  bool operator==(const AttemptRecord&) const = default;
};

// One engine's answer about one page (status command), with its time.
struct IndexRecord {
  std::int64_t time = 0;  // seconds since 1970, UTC
  std::string engine;
  std::string site;    // the engine's Site
  std::string link;    // UTF-8
  std::string state;   // IndexStateCode
  std::string fields;  // the fields the engine told, a JSON object
  std::string why;     // unknown: why
  std::string reason;  // unknown for a transport fault: FailureReasonCode
  std::optional<std::int64_t> lastCrawl;
  int pageStatus = 0;
  bool operator==(const IndexRecord&) const = default;
};

// How one engine's part of a run ended: for the report's "last run" and quota left.
struct RunRecord {
  std::int64_t time = 0;  // when the part ended
  std::string engine;
  std::string site;
  std::string command;  // "push" or "status"
  int exitCode = 0;
  std::optional<std::int64_t> remain;  // the quota the engine last told
  bool operator==(const RunRecord&) const = default;
};

// What the page check last found of a page, kept so that a later run reuses a fresh verdict and
// asks again conditionally.
struct PageRecord {
  std::string link;       // as collected, UTF-8
  std::int64_t time = 0;  // when it was fetched, or last confirmed unchanged (a 304)
  int status = 0;         // the final answer's status; 0: none came
  std::string reason;     // why no final answer came (a FailureReasonCode, or the redirects')
  std::string detail;     // that failure in words (the transport's, or the redirect's target)
  std::string final;      // where the redirects led; empty: the page did not redirect
  std::string canonical;  // the canonical address it names, absolute; empty: none
  std::string noindex;    // the crawlers it says noindex to, lower-case, space-separated; "*": all
  std::string etag;
  std::string lastModified;
  bool operator==(const PageRecord&) const = default;
};

// A site's robots.txt as the page check last fetched it.
struct RobotsRecord {
  std::string origin;     // "https://www.example.com"
  std::int64_t time = 0;  // when fetched
  int status = 0;         // 0: unreachable
  std::string body;       // a 200's, at most the size read
  bool operator==(const RobotsRecord&) const = default;
};

// The page check's latest verdict on one link for one engine's site.
struct PageVerdictRecord {
  std::int64_t time = 0;
  std::string engine;
  std::string site;
  std::string link;
  std::string reason;   // FailureReasonCode; empty: the page passed
  std::string message;  // in the user's language
  std::string sentAs;   // the address sent in its place (a redirect's or canonical target)
  bool operator==(const PageVerdictRecord&) const = default;
};

class History {
 public:
  // Opens or creates the database, bringing one of an earlier version up to date; on failure
  // returns nullptr and says why in `error`.
  static std::unique_ptr<History> Open(const std::string& path, std::string& error,
                                       int busyTimeoutMs = 30000);
  // Opens an existing database only to read it, for a user who may not write it (another user's
  // history): nothing is changed, and one of an earlier version is refused, since it cannot be
  // brought up to date. Every writing call then fails.
  static std::unique_ptr<History> OpenToRead(const std::string& path, std::string& error,
                                             int busyTimeoutMs = 30000);
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // The links `engine` accepted for `site` at or after `since`.
  bool AcceptedSince(const std::string& engine, const std::string& site, std::int64_t since,
                     std::unordered_set<std::string>& links, std::string& error);

  // Each link's latest acceptance by `engine` for `site`, by link.
  bool LastAccepted(const std::string& engine, const std::string& site,
                    std::unordered_map<std::string, std::int64_t>& links, std::string& error);

  // What is remembered of `engine` for `site`; all zero when nothing is.
  bool ReadEngineState(const std::string& engine, const std::string& site, EngineState& state,
                       std::string& error);
  bool WriteEngineState(const std::string& engine, const std::string& site,
                        const EngineState& state, std::string& error);

  // All in one transaction.
  bool Record(std::span<const AttemptRecord> attempts, std::string& error);

  // Every attempt in the order made; `visit` returns false to stop.
  bool ForEach(const std::function<bool(const AttemptRecord&)>& visit, std::string& error);

  // Each link `engine` was asked to take for `site`, in the order first asked.
  bool KnownLinks(const std::string& engine, const std::string& site,
                  std::vector<std::string>& links, std::string& error);

  // Index answers, all in one transaction.
  bool RecordIndex(std::span<const IndexRecord> answers, std::string& error);
  // Each link's latest answer from `engine` for `site`, by link; with `told`, the latest that
  // told a state (an "unknown" one hides no earlier answer).
  bool LatestIndex(const std::string& engine, const std::string& site,
                   std::unordered_map<std::string, IndexRecord>& answers, std::string& error,
                   bool told = false);
  // How many answers `engine` gave for `site` at or after `since`: its inspections that day.
  bool CountIndexSince(const std::string& engine, const std::string& site, std::int64_t since,
                       std::int64_t& count, std::string& error);
  // Every index answer in the order given; `visit` returns false to stop.
  bool ForEachIndex(const std::function<bool(const IndexRecord&)>& visit, std::string& error);

  bool RecordRun(const RunRecord& run, std::string& error);
  // Every run part in the order ended; `visit` returns false to stop.
  bool ForEachRun(const std::function<bool(const RunRecord&)>& visit, std::string& error);

  // What an engine learnt of a site that later runs should know (name/value pairs).
  bool ReadLearnt(const std::string& engine, const std::string& site,
                  std::map<std::string, std::string>& learnt, std::string& error);
  // Every page the check remembers, by link.
  bool ReadPages(std::unordered_map<std::string, PageRecord>& pages, std::string& error);
  // Adds or replaces each page's record, all in one transaction.
  bool WritePages(std::span<const PageRecord> pages, std::string& error);
  // Every robots.txt the check remembers, by origin.
  bool ReadRobots(std::unordered_map<std::string, RobotsRecord>& files, std::string& error);
  bool WriteRobots(std::span<const RobotsRecord> files, std::string& error);
  // Adds or replaces each link's verdict for its engine and site, all in one transaction.
  bool RecordPageVerdicts(std::span<const PageVerdictRecord> verdicts, std::string& error);
  // Every verdict kept, by engine, site and link.
  bool ForEachPageVerdict(const std::function<bool(const PageVerdictRecord&)>& visit,
                          std::string& error);
  // Adds or replaces the pairs given; others stay.
  bool WriteLearnt(const std::string& engine, const std::string& site,
                   const std::map<std::string, std::string>& learnt, std::string& error);

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit History(sqlite3* db);
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace quorvel::cli
