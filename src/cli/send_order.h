#pragma once
// The order in which one engine gets a site's links, so that a small daily quota goes first to
// what the engine has never taken: pages never accepted (newest first, undated ones after the
// dated), then pages changed since they were accepted (newest first), then the re-sends
// --resubmit-after allows (longest ago accepted first). Links accepted recently and unchanged
// since are skipped. Whatever a run leaves unsent is the next run's head start: it is still
// never accepted, or still changed, and comes first again.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engines/link_outcome.h"

namespace quorvel::cli {

enum class SendOrder { Newest, Source };

enum class Placement {
  New,      // never accepted
  Changed,  // its date is newer than its last acceptance
  Resend,   // accepted, unchanged, and long enough ago (or --force, or no resubmit limit)
  Skipped,  // accepted recently and unchanged since
};

struct PlannedLink {
  Link link;
  Placement placement = Placement::New;
  std::optional<std::int64_t> accepted;  // its last acceptance, seconds since 1970 UTC
};

struct SendPlanOptions {
  SendOrder order = SendOrder::Newest;
  std::int64_t now = 0;
  // Accepted links are sent again once this long has passed; 0: always.
  std::int64_t resubmitAfterSeconds = 0;
  bool force = false;  // every accepted link is a re-send
};

struct SendPlan {
  std::vector<PlannedLink> send;     // in the order to send
  std::vector<PlannedLink> skipped;  // in source order
};

// `lastAccepted`: each link's (shown form's) latest acceptance by this engine for this site.
SendPlan PlanSends(std::span<const Link> links,
                   const std::unordered_map<std::string, std::int64_t>& lastAccepted,
                   const SendPlanOptions& options);

}  // namespace quorvel::cli
