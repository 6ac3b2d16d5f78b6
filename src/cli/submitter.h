#pragma once
// Sends links to a target in order, as many per request as it takes: retries failures that may
// pass (5xx, 429, no reply) after a backoff, stops when the quota is spent or the API refuses the
// request as a whole, and gives every link one final result.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/run_stop.h"
#include "engines/target.h"

namespace quorvel::cli {

struct RetryPolicy {
  int retries = 3;  // further tries of one request
  // The wait before retry n (1-based); by default 1 s, 2 s, 4 s, … at most 60 s.
  std::function<std::chrono::milliseconds(int retry)> backoff;
  std::function<void(std::chrono::milliseconds)> sleep;  // tests pass one that takes no time
  // A reply's Retry-After replaces the backoff, up to this long.
  std::chrono::milliseconds maxRetryAfter = std::chrono::minutes(5);
  int stopAfterFailedRequests = 3;  // that many requests in a row without a reply end the run
  // Once it says stop, no request or retry starts; those on their way finish.
  const RunStop* stop = nullptr;
};

std::chrono::milliseconds DefaultBackoff(int retry);

// The reason of a request that stopped the engine (a redirect away, a status it does not
// document; `key` when the engine refused the key, token or site in its own words), which the
// links it leaves unsent carry.
FailureReason StopFailureReason(const RequestVerdict& verdict);

// Why the run stopped, in the user's language.
std::string StopReason(StopCause cause);

// The wait before retry n (1-based) of a request that got `result`.
std::chrono::milliseconds RetryWait(const RetryPolicy& policy, int retry, const SendResult& result);

// The links in the order a target takes them: each request group together, the groups in the
// order they first appear, the links of a group in their own order.
std::vector<Link> GroupedForRequests(const Target& target, std::span<const Link> links);

struct LinkResult {
  Outcome outcome = Outcome::NotSent;
  int httpStatus = 0;
  std::string message;
  int attempts = 0;
  FailureReason reason = FailureReason::None;  // why it failed
};

struct SubmitCallbacks {
  // After every request, retries included. Returning false ends the run (the history could not
  // be written): nothing more is sent, but what was sent keeps its outcome.
  std::function<bool(std::span<const Link>, const SendResult&)> onAttempt;
  std::function<void(const Link&, const LinkResult&)> onResult;  // once per link, in order
};

struct SubmitSummary {
  std::optional<std::int64_t> remain;  // the last quota the API told
  bool quotaExhausted = false;
  bool aborted = false;                   // onAttempt said stop
  StopCause stopCause = StopCause::None;  // the run was stopped from outside or by its deadline
  std::string stopReason;                 // why links were left unsent; empty when all went
};

// One request at a time, over `connection` when one is given.
SubmitSummary SubmitAll(const Target& target, std::span<const Link> links,
                        const RetryPolicy& policy, const SubmitCallbacks& callbacks,
                        KeptConnection* connection = nullptr);

// As SubmitAll, over at most `connections` kept-alive connections. Per link, that many requests
// run at once, one thread per connection; the callbacks still run on the calling thread, in the
// links' order. Once a reply says the quota is spent or the run must stop, nothing more is sent:
// the requests already on their way are recorded with their replies, the rest are not sent.
// Batches go one at a time over one connection, since each batch's size depends on the quota
// the one before left. `policy.sleep` is called from the sending threads.
SubmitSummary SubmitOverConnections(const Target& target, std::span<const Link> links,
                                    const RetryPolicy& policy, const SubmitCallbacks& callbacks,
                                    int connections);

}  // namespace quorvel::cli
