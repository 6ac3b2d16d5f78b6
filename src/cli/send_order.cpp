#include "cli/send_order.h"

#include <algorithm>
#include <iterator>

namespace quorvel::cli {
namespace {

// Dated before undated, newer before older; stable sorting keeps ties in source order.
bool NewerFirst(const PlannedLink& a, const PlannedLink& b) {
  if (a.link.date.has_value() != b.link.date.has_value()) return a.link.date.has_value();
  return a.link.date && *a.link.date > *b.link.date;
}

bool AcceptedLongestAgo(const PlannedLink& a, const PlannedLink& b) {
  return a.accepted.value_or(0) < b.accepted.value_or(0);
}

}  // namespace

SendPlan PlanSends(std::span<const Link> links,
                   const std::unordered_map<std::string, std::int64_t>& lastAccepted,
                   const SendPlanOptions& options) {
  SendPlan plan;
  std::vector<PlannedLink> fresh;
  std::vector<PlannedLink> changed;
  std::vector<PlannedLink> resends;
  const bool sourceOrder = options.order == SendOrder::Source;
  for (const Link& link : links) {
    PlannedLink planned{.link = link};
    const auto it = lastAccepted.find(link.shown);
    if (it == lastAccepted.end()) {
      (sourceOrder ? plan.send : fresh).push_back(std::move(planned));
      continue;
    }
    planned.accepted = it->second;
    // A date still in the future tells of no change yet; read as one, it would be sent again on
    // every run.
    if (link.date && *link.date > it->second && *link.date <= options.now) {
      planned.placement = Placement::Changed;
      (sourceOrder ? plan.send : changed).push_back(std::move(planned));
    } else if (options.force || options.resubmitAfterSeconds <= 0 ||
               it->second < options.now - options.resubmitAfterSeconds) {
      planned.placement = Placement::Resend;
      (sourceOrder ? plan.send : resends).push_back(std::move(planned));
    } else {
      planned.placement = Placement::Skipped;
      plan.skipped.push_back(std::move(planned));
    }
  }
  if (sourceOrder) return plan;
  std::stable_sort(fresh.begin(), fresh.end(), NewerFirst);
  std::stable_sort(changed.begin(), changed.end(), NewerFirst);
  std::stable_sort(resends.begin(), resends.end(), AcceptedLongestAgo);
  plan.send = std::move(fresh);
  for (std::vector<PlannedLink>* group : {&changed, &resends}) {
    std::move(group->begin(), group->end(), std::back_inserter(plan.send));
  }
  return plan;
}

}  // namespace quorvel::cli
