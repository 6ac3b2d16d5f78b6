#pragma once
// What an engine says of one page: indexed or not (Google's URL Inspection), crawled or not
// (Bing's GetUrlInfo). An engine that can tell gives an Inspector beside its Target; the status
// command asks it per link, and the push skips what it reports indexed. Inspect keeps no state a
// call depends on but the engine's own memory (Google's property per host), guarded inside, so
// several calls may run at once, each over a kept-alive connection of its own.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engines/engine_description.h"
#include "engines/failure_reason.h"
#include "engines/link_outcome.h"
#include "net/kept_connection.h"

namespace quorvel::cli {

// The page's state as the engine tells it. The codes are kept in the history and --json.
enum class IndexState : std::uint8_t {
  Unknown,     // the engine could not say (with why)
  Indexed,     // Google: verdict PASS
  NotIndexed,  // Google: any other verdict
  Crawled,     // Bing: a real last-crawled date
  NotCrawled,  // Bing: never crawled (its year-1 date)
};

// "indexed", "not_indexed", "crawled", "not_crawled", "unknown".
std::string_view IndexStateCode(IndexState state);
// The state of a code; Unknown for any other text.
IndexState IndexStateOfCode(std::string_view code);

struct IndexAnswer {
  IndexState state = IndexState::Unknown;
  // Every field the engine's reply gave that the owner may want, under the names --json uses
  // ("verdict", "coverage", "last_crawl", "page_fetch", "indexing", "robots_txt",
  // "google_canonical"; Bing: "last_crawl", "http_status", "discovery_date"), in that order. Dates
  // are ISO 8601 UTC texts; a date that cannot be read stays as the engine gave it.
  std::vector<std::pair<std::string, std::string>> fields;
  std::string why;                             // Unknown: why, in the user's language; else empty
  FailureReason reason = FailureReason::None;  // Unknown for a transport fault: its reason
  std::optional<std::int64_t> lastCrawl;       // seconds since 1970 UTC, when the engine told one
  int pageStatus = 0;  // the page's HTTP status as Bing last saw it; 0: none

  // A field's value, or "" when the reply gave none.
  std::string Field(std::string_view name) const;
  // Indexed as the push reads it: Google's PASS; Bing's crawl with status 200.
  bool CountsAsIndexed() const;
};

struct InspectResult {
  int httpStatus = 0;  // of the API's reply; 0 when none came
  IndexAnswer answer;
  // The engine's key is not valid or lacks the permission: no further inspection of this engine
  // can pass, its part of the run stops (exit 3), `answer.why` says what the owner must do.
  bool refused = false;
  bool dayLimitReached = false;  // the day's inspections are spent; remembered until the day ends
  bool mayRetry = false;         // a 429 for the minute, a 5xx or no reply: the same call may pass
  std::optional<std::chrono::seconds> retryAfter;
};

struct InspectionLimits {
  int perMinute = 0;  // 0: no pace
  int perDay = 0;     // 0: no daily budget
};

// An inspection that could not tell the page's state, with why.
InspectResult Unknown(std::string why, FailureReason reason = FailureReason::None);
// A reply that could not be read: cut at the size kept, dropped in the middle, or not what the
// engine describes (`problem` says how).
InspectResult Unreadable(const ReplyContext& context, const std::string& problem);

class Inspector {
 public:
  explicit Inspector(const EngineDescription& engine) : engine_(&engine) {}
  virtual ~Inspector() = default;
  const EngineDescription& Description() const { return *engine_; }
  std::string Engine() const { return std::string(engine_->name); }
  // The key under which the history keeps the answers: the same as the engine's Target::Site.
  virtual std::string Site() const = 0;
  virtual InspectionLimits Limits() const { return {}; }
  // One inspection of `link`, no retry; over `connection` when one is given.
  virtual InspectResult Inspect(const Link& link, KeptConnection* connection) const = 0;

  // What the engine learnt that later runs should know (Google: which property answered for a
  // host), as name/value pairs the history keeps per engine and site; and the same read back at
  // the start of a run, before any Inspect.
  virtual std::map<std::string, std::string> Learnt() const { return {}; }
  virtual void Recall(const std::map<std::string, std::string>& /*learnt*/) {}

 private:
  const EngineDescription* engine_;
};

}  // namespace quorvel::cli
