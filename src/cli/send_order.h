#pragma once
// The order in which one engine gets a site's links, so that a small daily quota goes first to
// what the engine does not have as it stands: pages never accepted and pages changed since they
// were accepted, together, newest date first (a page changed yesterday before a page of 2024 never
// accepted; undated never-accepted pages after the dated, in source order), then the re-sends
// --resubmit-after allows (longest ago accepted first). Links accepted recently and unchanged
// since are skipped. Whatever a run leaves unsent is the next run's head start: it is still never
// accepted, or still changed, and comes first again. Where the engine tells what it indexed
// (status), a page it reports indexed and unchanged since is skipped, and a page it accepted long
// ago (--recheck-after) and still reports not indexed goes before the re-sends. Days are the
// engine's calendar days (its quota's zone), so a run at a fixed hour re-sends on the day it is
// due, whatever the seconds the last run took.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engines/day_zone.h"
#include "engines/inspector.h"
#include "engines/link_outcome.h"

namespace quorvel::cli {

enum class SendOrder { Newest, Source };

enum class Placement {
  New,      // never accepted
  Changed,  // its date is newer than its last acceptance
  Recheck,  // accepted long ago and still reported not indexed
  Resend,   // accepted, unchanged, and long enough ago (or --force, or no resubmit limit)
  Skipped,  // accepted recently and unchanged since
  Indexed,  // the engine reports it indexed, and it has not changed since: skipped
};

// The engine's latest answer about a page that told its state.
struct IndexKnown {
  IndexState state = IndexState::Unknown;
  bool indexed = false;   // IndexAnswer::CountsAsIndexed
  std::int64_t time = 0;  // when it was told, seconds since 1970 UTC
};

struct PlannedLink {
  Link link;
  Placement placement = Placement::New;
  std::optional<std::int64_t> accepted;  // its last acceptance, seconds since 1970 UTC
  std::optional<IndexKnown> index;       // what the engine last told of it
};

struct SendPlanOptions {
  SendOrder order = SendOrder::Newest;
  std::int64_t now = 0;
  // A link accepted on day D is sent again from day D + resubmitAfterDays on; 0: always.
  int resubmitAfterDays = 0;
  bool force = false;  // every accepted link is a re-send, and indexed pages are sent too
  // Accepted that many days ago and still not indexed: sent before the re-sends, whatever
  // resubmitAfterDays says; 0: never.
  int recheckAfterDays = 0;
  DayZone day = kUtcDay;  // the engine's calendar, for both
};

// Whether `days` days of `day`'s calendar have begun since `accepted`.
bool DaysPassed(const DayZone& day, std::int64_t accepted, std::int64_t now, int days);

struct SendPlan {
  std::vector<PlannedLink> send;     // in the order to send
  std::vector<PlannedLink> skipped;  // in source order
};

// `lastAccepted`: each link's (shown form's) latest acceptance by this engine for this site;
// `index`: the engine's latest answer about each page that told a state (none: it tells none).
SendPlan PlanSends(std::span<const Link> links,
                   const std::unordered_map<std::string, std::int64_t>& lastAccepted,
                   const SendPlanOptions& options,
                   const std::unordered_map<std::string, IndexKnown>& index = {});

}  // namespace quorvel::cli
