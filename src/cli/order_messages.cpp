/*
 * Builds the translated lines quorvel-push shows for a link's place in the send order, the links
 * --max or the quota leave, and the quota, inspection and back-off waits remembered between runs.
 * Each function fills a Tr template. The remembered-wait lines share ShownTime, which shifts a UTC
 * instant by a zone offset and appends that offset as "UTC±hh:mm".
 */
#include "cli/order_messages.h"

#include <cstdio>

#include "cli/status_report.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// "2026-12-14 00:00 UTC+08:00", the time at `offsetSeconds` east of UTC.
std::string ShownTime(std::int64_t at, int offsetSeconds) {
  // Characters 0–9 of the stamp are used as the date and 11–15 as hours and minutes.
  const std::string stamp = FormatLinkDate(at + offsetSeconds);
  std::string zone = "UTC";
  // A zero offset shows plain "UTC". For example, 19800 gives 330 minutes, which shows as
  // "UTC+05:30".
  if (offsetSeconds != 0) {
    const int minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    char text[16];
    (void)std::snprintf(text, sizeof text, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+',
                        minutes / 60, minutes % 60);
    zone += text;
  }
  return stamp.substr(0, 10) + " " + stamp.substr(11, 5) + " " + zone;
}

}  // namespace

namespace {

std::string Placed(const PlannedLink& planned) {
  // This is empty when there is no acceptance date, which leaves a blank in the templates that use
  // it.
  const std::string accepted = planned.accepted ? FormatDay(*planned.accepted) : std::string();
  switch (planned.placement) {
    case Placement::New:
      return planned.link.date ? Tr("new") : Tr("new, undated");
    case Placement::Changed:
      return Tr("changed since acceptance on {}", accepted);
    case Placement::Recheck:
      return Tr("accepted {} and still not indexed", accepted);
    case Placement::Resend:
      return Tr("re-send, accepted {}", accepted);
    case Placement::Indexed:
      return Tr("skipped, indexed");
    case Placement::Skipped:
      // Skipped falls through to the return after the switch, as would any value not listed.
      break;
  }
  return Tr("skipped, accepted {}", accepted);
}

}  // namespace

std::string WhyPlaced(const PlannedLink& planned) {
  std::string why = Placed(planned);
  // Appends the engine's last index state and its day after the placement words.
  if (planned.index) {
    // What the engine last said, and when: the reason a page is skipped or sent again.
    why += Tr("; {} on {}", IndexStateWords(planned.index->state), FormatDay(planned.index->time));
  }
  return why;
}

std::string ShownDate(const PlannedLink& planned) {
  return planned.link.date ? FormatDay(*planned.link.date) : Tr("undated");
}

std::string LeftForNextRun(int max) { return Tr("left for the next run (--max {})", max); }

std::string LeftByQuota() { return Tr("left for the next run (the quota is used up)"); }

std::string QuotaRemembered(std::int64_t until, int offsetSeconds) {
  return Tr(
      "the day's quota was used up by an earlier run; nothing is sent before {} (--force "
      "sends anyway)",
      ShownTime(until, offsetSeconds));
}

std::string InspectionsRemembered(std::int64_t until, int offsetSeconds) {
  return Tr("the day's inspections were used up by an earlier run; none before {}",
            ShownTime(until, offsetSeconds));
}

std::string BackoffRemembered(std::int64_t until) {
  // The back-off time is always told in UTC, since offset 0 is passed.
  return Tr(
      "the last run met only \"too many requests\" or server errors; nothing is sent "
      "before {} (--force sends anyway)",
      ShownTime(until, 0));
}

std::string BadOrderValue(const std::string& value) {
  return Tr("--order wants newest or source, not \"{}\"", value);
}

}  // namespace quorvel::cli
