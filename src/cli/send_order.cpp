/*
 * Splits one engine's links into a send list and a skipped list. Each link is placed by its index
 * answer, its last acceptance and its date: indexed and unchanged since the answer, never
 * accepted, changed since accepted, due for a recheck, due for a re-send, or too recent. In source
 * order every sendable link goes straight to plan.send and the index and recheck rules are not
 * applied; otherwise the never-accepted and changed links, newest date first, lead, then rechecks
 * and then re-sends, each oldest acceptance first.
 */
#include "cli/send_order.h"

#include <algorithm>
#include <iterator>

namespace quorvel::cli {
namespace {

// Dated before undated, newer before older; stable sorting keeps ties in source order.
bool NewerFirst(const PlannedLink& a, const PlannedLink& b) {
  // A link with a date goes before one without; between two dated links the later date wins, so a
  // date of 200 sorts before one of 100.
  if (a.link.date.has_value() != b.link.date.has_value()) return a.link.date.has_value();
  return a.link.date && *a.link.date > *b.link.date;
}

bool AcceptedLongestAgo(const PlannedLink& a, const PlannedLink& b) {
  return a.accepted.value_or(0) < b.accepted.value_or(0);
}

}  // namespace

bool DaysPassed(const DayZone& day, std::int64_t accepted, std::int64_t now, int days) {
  // Counts calendar days, not 24-hour spans: accepted late on day 100 and now early on day 101
  // gives 1, enough when days is 1.
  return day.DayNumber(now) - day.DayNumber(accepted) >= days;
}

SendPlan PlanSends(std::span<const Link> links,
                   const std::unordered_map<std::string, std::int64_t>& lastAccepted,
                   const SendPlanOptions& options,
                   const std::unordered_map<std::string, IndexKnown>& index) {
  SendPlan plan;
  // Never accepted and changed since accepted: what the engine lacks, by date alone.
  std::vector<PlannedLink> lacking;
  std::vector<PlannedLink> rechecks;
  std::vector<PlannedLink> resends;
  const bool sourceOrder = options.order == SendOrder::Source;
  for (const Link& link : links) {
    PlannedLink planned{.link = link};
    if (const auto known = index.find(link.shown); known != index.end()) {
      planned.index = known->second;
    }
    // Indexed, and no date newer than that answer: a push would only spend the quota.
    const bool changedSinceAnswer =
        planned.index && link.date && *link.date > planned.index->time && *link.date <= options.now;
    // --force or source order sends indexed pages too.
    if (!sourceOrder && !options.force && planned.index && planned.index->indexed &&
        !changedSinceAnswer) {
      planned.placement = Placement::Indexed;
      if (const auto it = lastAccepted.find(link.shown); it != lastAccepted.end()) {
        planned.accepted = it->second;
      }
      plan.skipped.push_back(std::move(planned));
      continue;
    }
    const auto it = lastAccepted.find(link.shown);
    if (it == lastAccepted.end()) {
      (sourceOrder ? plan.send : lacking).push_back(std::move(planned));
      continue;
    }
    planned.accepted = it->second;
    // A date still in the future tells of no change yet; read as one, it would be sent again on
    // every run.
    if (link.date && *link.date > it->second && *link.date <= options.now) {
      planned.placement = Placement::Changed;
      (sourceOrder ? plan.send : lacking).push_back(std::move(planned));
    } else if (!sourceOrder && options.recheckAfterDays > 0 && planned.index &&
               (planned.index->state == IndexState::NotIndexed ||
                planned.index->state == IndexState::NotCrawled) &&
               DaysPassed(options.day, it->second, options.now, options.recheckAfterDays)) {
      planned.placement = Placement::Recheck;
      rechecks.push_back(std::move(planned));
    } else if (options.force || options.resubmitAfterDays <= 0 ||
               DaysPassed(options.day, it->second, options.now, options.resubmitAfterDays)) {
      planned.placement = Placement::Resend;
      (sourceOrder ? plan.send : resends).push_back(std::move(planned));
    } else {
      planned.placement = Placement::Skipped;
      plan.skipped.push_back(std::move(planned));
    }
  }
  // Source order keeps plan.send as the links came.
  if (sourceOrder) return plan;
  std::stable_sort(lacking.begin(), lacking.end(), NewerFirst);
  std::stable_sort(rechecks.begin(), rechecks.end(), AcceptedLongestAgo);
  std::stable_sort(resends.begin(), resends.end(), AcceptedLongestAgo);
  plan.send = std::move(lacking);
  for (std::vector<PlannedLink>* group : {&rechecks, &resends}) {
    std::move(group->begin(), group->end(), std::back_inserter(plan.send));
  }
  return plan;
}

}  // namespace quorvel::cli
