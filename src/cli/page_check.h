#pragma once
// The page check's fetching: each page once per run at most, over the run's connections (one
// thread per kept-alive connection), redirects followed by hand and recorded, and each site's
// robots.txt once. A page whose verdict the history holds younger than --recheck-pages is not
// asked at all; an older one is asked conditionally (ETag, Last-Modified) and a 304 keeps it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/page_judge.h"
#include "cli/run_stop.h"
#include "history/history.h"
#include "net/kept_connection.h"
#include "sources/link.h"
#include "sources/robots_txt.h"
#include "text/text.h"

namespace quorvel::cli {

inline constexpr std::uint64_t kMaxPageBytes = std::uint64_t{2} << 20;
inline constexpr std::uint64_t kMaxRobotsBytes = std::uint64_t{500} << 10;

struct PageCheckOptions {
  int timeoutSeconds = 0;  // < 1: WebRequest's default
  Text caFile;
  Text proxy;  // empty: the environment's
  int connections = 1;
  std::int64_t recheckSeconds = 86400;  // a verdict younger than this is reused as it is
  std::function<std::int64_t()> now;    // seconds since 1970 UTC
  const RunStop* stop = nullptr;        // once stopped, no page is asked for
};

struct PageCheckCounts {
  std::size_t fetched = 0;      // asked and answered in full
  std::size_t notModified = 0;  // asked conditionally, 304
  std::size_t reused = 0;       // fresh in the history: not asked
  std::size_t unanswered = 0;   // no answer came
};

// One page as the check found it, with the robots.txt of where it was read.
struct CheckedPage {
  PageRecord page;
  std::shared_ptr<const RobotsTxt> robots;
};

class PageCheck {
 public:
  // `history` may be null (a dry run without a database): nothing is reused or kept.
  PageCheck(History* history, PageCheckOptions options);

  // Reads what the history remembers; false with `error` said when it cannot be read.
  bool Load(std::string& error);

  // Checks `links` in order over the connections; `more`, called on this thread after each
  // result, returns false once enough pages are checked: no further page is asked for (those
  // on their way finish). Pages already checked in this run are not asked again.
  void Check(std::span<const Link> links, const std::function<bool(const Link&)>& more);

  // The page's finding in this run; null when it was not checked.
  const CheckedPage* Find(const std::string& link) const;

  // Keeps this run's findings in the history; false with `error` said when it cannot be written.
  bool Save(std::string& error);

  const PageCheckCounts& Counts() const { return counts_; }

 private:
  CheckedPage CheckOne(const Link& link, KeptConnection& connection, PageCheckCounts& counts);
  std::shared_ptr<const RobotsTxt> RobotsOf(const std::string& origin, KeptConnection& connection);

  History* history_;
  PageCheckOptions o_;
  std::unordered_map<std::string, PageRecord> remembered_;  // read before any thread starts
  std::unordered_map<std::string, CheckedPage> checked_;    // this run's, by link
  std::vector<PageRecord> newPages_;                        // to keep
  PageCheckCounts counts_;

  // Each origin's robots.txt, fetched by the first thread that needs it.
  struct RobotsSlot;
  std::mutex robotsMutex_;
  std::condition_variable robotsReady_;
  std::unordered_map<std::string, std::shared_ptr<RobotsSlot>> robots_;
  std::unordered_map<std::string, RobotsRecord> rememberedRobots_;
  std::vector<RobotsRecord> newRobots_;
};

}  // namespace quorvel::cli
