#pragma once
// What quorvel-push does with each link, and the names its output and history use for that.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/link_date.h"
#include "text/text.h"

namespace quorvel::cli {

// A link as collected. `sent` is the bytes posted (a link collected from a page keeps the CP936
// bytes the window would post); `shown` is its UTF-8 form for output, the history and matching
// the API's lists. `date` is what its source tells of the page's date (sitemaps and feeds do;
// pages and files of links do not).
struct Link {
  Text sent;
  std::string shown;
  std::optional<LinkDate> date;
  bool operator==(const Link&) const = default;
};

enum class Outcome : std::uint8_t {
  Accepted,
  NotSameSite,
  NotValid,
  QuotaExhausted,  // sent, and refused because the day's quota was used up
  Refused,         // a 4xx reply, or a 200 that did not count the link
  Failed,          // no usable reply after every retry
  Skipped,         // the same site accepted it recently; not sent
  NotSent,         // the run stopped (quota, refused token) before its turn
  WouldSend,       // --dry-run
};

inline constexpr int kOutcomeCount = 9;

std::string_view OutcomeName(Outcome outcome);

// Exit codes, fixed for scripts. With several engines the highest wins, so the order matters.
enum ExitCode : std::uint8_t {
  kExitOk = 0,             // every link sent was accepted or skipped
  kExitRefused = 1,        // some were refused or failed, or the deadline left some unsent
  kExitQuota = 2,          // the quota ran out
  kExitUsage = 3,          // bad usage, settings or database
  kExitNoLinks = 4,        // no link could be collected
  kExitInterrupted = 130,  // ended by SIGINT or Ctrl-C (128 + SIGINT, as shells report it)
  kExitTerminated = 143,   // ended by SIGTERM, Ctrl-Break or the console closing (128 + SIGTERM)
};

}  // namespace quorvel::cli
