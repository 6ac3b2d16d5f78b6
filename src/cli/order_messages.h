#pragma once
// The words quorvel-push uses for the send order, --max and what it remembers of engines between
// runs, together in one place.
#include <cstdint>
#include <string>

#include "cli/send_order.h"

namespace quorvel::cli {

// Why a link stands where it does in the order: "new", "new, undated", "changed since acceptance
// on 2026-12-01", "re-send, accepted 2026-11-20", "skipped, accepted 2026-12-10".
std::string WhyPlaced(const PlannedLink& planned);

// A link's date in the text output: "2026-12-13", or "undated".
std::string ShownDate(const PlannedLink& planned);

// The outcome message of the links --max leaves for the next run.
std::string LeftForNextRun(int max);
// The same for the links left once the engine said the quota is spent.
std::string LeftByQuota();

// The one line said instead of sending to an engine whose quota an earlier run spent, or that an
// earlier run found failing; `offsetSeconds` is the zone its time is told in.
std::string QuotaRemembered(std::int64_t until, int offsetSeconds);
std::string BackoffRemembered(std::int64_t until);
// The same for an engine whose inspections of the day an earlier run used up.
std::string InspectionsRemembered(std::int64_t until, int offsetSeconds);

// "--order wants newest or source, not "x"".
std::string BadOrderValue(const std::string& value);

}  // namespace quorvel::cli
