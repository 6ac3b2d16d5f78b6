/*
 * Splits links into requests and sends them one after another through a retry loop. Each request
 * holds at most the target's per-request limit, only links of one request group, and no more than
 * the quota last reported. Each request's per-link verdicts go to onResult in link order, and each
 * reply's quota narrows the next batch. The loop ends on a stop, a history write that onAttempt
 * refused, a spent quota, a refusal of the whole request, or too many failed requests in a row.
 * Every link not reached is then reported NotSent.
 */
#include "cli/submitter.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// Without a RunStop the policy never counts as stopped.
bool Stopped(const RetryPolicy& policy) { return policy.stop != nullptr && policy.stop->Stopped(); }

// Returns the last reply of up to 1 + policy.retries sends of the same chunk. attempts is added
// to, not reset, so the caller starts it at zero.
SendResult SendWithRetries(const Target& target, std::span<const Link> chunk,
                           const RetryPolicy& policy, const SubmitCallbacks& callbacks,
                           KeptConnection* connection, int& attempts, bool& aborted) {
  for (int retry = 0;; ++retry) {
    SendResult result = target.Send(chunk, connection);
    ++attempts;
    // A false from onAttempt ends the loop even when the reply would be retried.
    if (callbacks.onAttempt && !callbacks.onAttempt(chunk, result)) {
      aborted = true;
      return result;
    }
    // With the default retries of 3, retry runs 0 to 3, so a chunk is sent at most four times.
    if (!result.verdict.retry || retry >= policy.retries || Stopped(policy)) return result;
    if (policy.sleep) policy.sleep(RetryWait(policy, retry + 1, result));
    // A stop that comes during the wait ends the loop before another send starts.
    if (Stopped(policy)) return result;
  }
}

}  // namespace

std::string StopReason(StopCause cause) {
  switch (cause) {
    case StopCause::Deadline:
      return Tr("the deadline (--deadline) passed");
    case StopCause::Interrupt:
      return Tr("ended by Ctrl-C (SIGINT)");
    case StopCause::Terminate:
      return Tr("ended from outside (SIGTERM)");
    case StopCause::None:
      break;
  }
  return {};
}

std::chrono::milliseconds DefaultBackoff(int retry) {
  // Retry 1 waits 1000 ms and retry 3 waits 4000 ms. From retry 7 on, the shift stays at 6 (64000
  // ms), which the min cuts to 60000. Retry 0 or below counts as retry 1.
  const int shift = std::clamp(retry - 1, 0, 6);
  return std::min(std::chrono::milliseconds(1000 << shift), std::chrono::milliseconds(60000));
}

FailureReason StopFailureReason(const RequestVerdict& verdict) {
  // The first link that carries a reason decides.
  for (const LinkVerdict& link : verdict.links) {
    if (link.reason != FailureReason::None) return link.reason;
  }
  // A stop whose links the engine refused in its own words: a key, token or site it will not
  // take, whichever engine.
  return verdict.stopRun ? FailureReason::Key : FailureReason::None;
}

std::chrono::milliseconds RetryWait(const RetryPolicy& policy, int retry,
                                    const SendResult& result) {
  if (result.retryAfter) {
    // A 10-minute Retry-After with the default 5-minute cap waits 5 minutes.
    return std::min<std::chrono::milliseconds>(*result.retryAfter, policy.maxRetryAfter);
  }
  return policy.backoff ? policy.backoff(retry) : DefaultBackoff(retry);
}

std::vector<Link> GroupedForRequests(const Target& target, std::span<const Link> links) {
  // The map keeps no order, so this list holds the groups in the order they first appear. For
  // example, groups a, b, a come out as a, a, b.
  std::vector<std::string> groups;
  std::unordered_map<std::string, std::vector<Link>> byGroup;
  for (const Link& link : links) {
    std::string group = target.RequestGroup(link);
    auto [it, added] = byGroup.try_emplace(group);
    if (added) groups.push_back(std::move(group));
    it->second.push_back(link);
  }
  std::vector<Link> ordered;
  ordered.reserve(links.size());
  for (const std::string& group : groups) {
    std::vector<Link>& members = byGroup[group];
    std::move(members.begin(), members.end(), std::back_inserter(ordered));
  }
  return ordered;
}

SubmitSummary SubmitAll(const Target& target, std::span<const Link> links,
                        const RetryPolicy& policy, const SubmitCallbacks& callbacks,
                        KeptConnection* connection) {
  SubmitSummary summary;
  // A target that reports a limit of 0 still gets one link per request.
  const std::size_t perRequest = std::max<std::size_t>(target.MaxLinksPerRequest(), 1);
  int failedInARow = 0;
  FailureReason unsentReason = FailureReason::None;
  bool quotaAsked = false;
  std::size_t next = 0;
  while (next < links.size()) {
    if (Stopped(policy)) {
      summary.stopCause = policy.stop->Cause();
      summary.stopReason = StopReason(summary.stopCause);
      break;
    }
    std::size_t size = std::min(perRequest, links.size() - next);
    if (size > 1) {
      const std::string group = target.RequestGroup(links[next]);
      // The batch ends at the first link whose group differs from that of its first link. For
      // example, groups a, a, b with a limit of 5 give a batch of 2.
      for (std::size_t i = 1; i < size; ++i) {
        if (target.RequestGroup(links[next + i]) != group) {
          size = i;
          break;
        }
      }
    }
    // A batch larger than the quota left would be refused whole.
    if (summary.remain && *summary.remain > 0) {
      // A remain of zero is known but leaves the size alone.
      size = std::min(size, static_cast<std::size_t>(*summary.remain));
    }
    const std::span<const Link> chunk = links.subspan(next, size);
    int attempts = 0;
    bool aborted = false;
    const SendResult result =
        SendWithRetries(target, chunk, policy, callbacks, connection, attempts, aborted);
    const RequestVerdict& verdict = result.verdict;
    // "over quota" for a batch says nothing of how much is left: ask once, and send what fits.
    const bool overQuota =
        !verdict.links.empty() && verdict.links.front().outcome == Outcome::QuotaExhausted;
    // The quota is asked at most once per call, and only for a batch of several links.
    if (overQuota && size > 1 && !quotaAsked && !aborted) {
      quotaAsked = true;
      const SendResult quota = target.QueryQuota();
      if (quota.verdict.remain && *quota.verdict.remain > 0 &&
          static_cast<std::size_t>(*quota.verdict.remain) < size) {
        summary.remain = quota.verdict.remain;
        // next has not moved, so the same links go again in a smaller batch. For example, a size
        // of 10 with 3 remaining sends 3 on the next pass.
        continue;
      }
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      // Links the reply gave no verdict for get a default LinkVerdict.
      const LinkVerdict& v = i < verdict.links.size() ? verdict.links[i] : LinkVerdict{};
      if (callbacks.onResult) {
        callbacks.onResult(chunk[i], {.outcome = v.outcome,
                                      .httpStatus = result.httpStatus,
                                      .message = v.message,
                                      .attempts = attempts,
                                      .reason = v.reason});
      }
    }
    next += size;
    if (verdict.remain) {
      summary.remain = verdict.remain;
    } else if (summary.remain) {
      const auto accepted =
          std::count_if(verdict.links.begin(), verdict.links.end(),
                        [](const LinkVerdict& v) { return v.outcome == Outcome::Accepted; });
      summary.remain = std::max<std::int64_t>(*summary.remain - accepted, 0);
    }
    // Only a request whose retries all ended still retryable counts as failed; any other reply
    // resets the count.
    failedInARow = verdict.retry ? failedInARow + 1 : 0;
    if (verdict.quotaExhausted) summary.quotaExhausted = true;
    if (verdict.stopped && Stopped(policy)) {
      // Cut off by the stop's grace running out: the stop is why, not this request.
      summary.stopCause = policy.stop->Cause();
      summary.stopReason = StopReason(summary.stopCause);
      break;
    }
    if (aborted) {
      // The links went and keep their outcomes; what could not be remembered stops the run.
      summary.aborted = true;
      summary.stopReason = Tr("the history could not be written");
      break;
    }
    if (verdict.quotaExhausted) {
      summary.stopReason = Tr("the quota is used up");
      break;
    }
    if (verdict.stopRun) {
      summary.stopReason = Tr("the API refused the request: {}", verdict.message);
      unsentReason = StopFailureReason(verdict);
      break;
    }
    // With the default of 3, the third such request in a row ends the run.
    if (failedInARow >= policy.stopAfterFailedRequests) {
      summary.stopReason = Tr("no usable reply to {} requests in a row", failedInARow);
      break;
    }
  }
  // These links carry the refusing request's reason only after an API refusal; otherwise their
  // reason is None.
  for (; next < links.size(); ++next) {
    if (callbacks.onResult) {
      callbacks.onResult(links[next], {.outcome = Outcome::NotSent, .reason = unsentReason});
    }
  }
  return summary;
}

}  // namespace quorvel::cli
