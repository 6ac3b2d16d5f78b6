// SubmitOverConnections: per link, one thread per kept-alive connection sends while the calling
// thread hands the replies on in the links' order.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/submitter.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// State the sending threads and the calling thread share, all under `mutex`.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::size_t> queue;                        // links to send, by index, in order
  std::map<std::size_t, std::vector<SendResult>> done;  // every attempt, by link index
  std::size_t handedOut = 0;           // links queued or sent: always [0, handedOut)
  std::size_t answered = 0;            // links whose sending is over
  std::optional<std::int64_t> remain;  // the least quota a reply told

  // Mutex held. The first link goes alone: a wrong token or a spent quota then costs one
  // request, as one at a time. After that, no more links on their way than the quota the API
  // last told can take.
  bool MayHandOut(std::size_t total, std::size_t limit) const {
    return !stop && !(runStop != nullptr && runStop->Stopped()) && handedOut < total &&
           handedOut < limit && (handedOut == 0 || answered > 0) &&
           (!remain || static_cast<std::int64_t>(handedOut - answered) < *remain);
  }
  const RunStop* runStop = nullptr;  // from outside: once it says stop, nothing new starts
  bool stop = false;                 // send nothing more
  bool closing = false;              // the threads end

  // Mutex held. The queue is the tail of what was handed out, so dropping it keeps that a prefix.
  void Stop() {
    stop = true;
    handedOut -= queue.size();
    queue.clear();
  }
};

bool EndsTheRun(const RequestVerdict& verdict) { return verdict.quotaExhausted || verdict.stopRun; }

// One sending thread: its own connection, one link at a time, retries included.
void Send(Shared& shared, const Target& target, std::span<const Link> links,
          const RetryPolicy& policy) {
  KeptConnection connection;
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(shared.mutex);
      shared.changed.wait(lock, [&] { return shared.closing || !shared.queue.empty(); });
      if (shared.queue.empty()) return;
      if (shared.runStop != nullptr && shared.runStop->Stopped()) {
        // Queued before the stop, not yet started: not sent.
        shared.Stop();
        shared.changed.notify_all();
        continue;
      }
      index = shared.queue.front();
      shared.queue.pop_front();
    }
    std::vector<SendResult> attempts;
    for (int retry = 0;; ++retry) {
      attempts.push_back(target.Send(links.subspan(index, 1), &connection));
      const RequestVerdict& verdict = attempts.back().verdict;
      bool stopped = false;
      {
        // Seen here first: the other threads take nothing new from now on.
        std::lock_guard lock(shared.mutex);
        if (verdict.remain)
          shared.remain = std::min(shared.remain.value_or(*verdict.remain), *verdict.remain);
        if (EndsTheRun(verdict) && !shared.stop) shared.Stop();
        stopped = shared.stop;
      }
      if (!verdict.retry || retry >= policy.retries || stopped) break;
      if (policy.sleep) policy.sleep(RetryWait(policy, retry + 1, attempts.back()));
      std::lock_guard lock(shared.mutex);
      if (shared.stop || (shared.runStop != nullptr && shared.runStop->Stopped())) break;
    }
    {
      std::lock_guard lock(shared.mutex);
      shared.done.emplace(index, std::move(attempts));
      ++shared.answered;
    }
    shared.changed.notify_all();
  }
}

// Owns the sending threads: tells them to end and joins them, whatever way the run ends.
class Crew {
 public:
  explicit Crew(Shared& shared) : shared_(shared) {}
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  ~Crew() {
    {
      std::lock_guard lock(shared_.mutex);
      shared_.closing = true;
      shared_.Stop();
    }
    shared_.changed.notify_all();
    threads_.clear();  // joins
  }
  template <typename F>
  void Start(F&& routine) {
    threads_.emplace_back(std::forward<F>(routine));
  }

 private:
  Shared& shared_;
  std::vector<std::jthread> threads_;
};

}  // namespace

SubmitSummary SubmitOverConnections(const Target& target, std::span<const Link> links,
                                    const RetryPolicy& policy, const SubmitCallbacks& callbacks,
                                    int connections) {
  if (target.MaxLinksPerRequest() > 1 || connections <= 1) {
    KeptConnection connection;
    return SubmitAll(target, links, policy, callbacks, &connection);
  }
  SubmitSummary summary;
  Shared shared;
  shared.runStop = policy.stop;
  std::size_t next = 0;  // the next link whose result is handed on
  int failedInARow = 0;
  FailureReason unsentReason = FailureReason::None;
  bool cutOff = false;  // a request on its way was cut off by the run's stop
  // Replies that wait for an earlier one are held back; this bounds how many.
  const std::size_t ahead = 2 * static_cast<std::size_t>(connections);
  const auto stopSending = [&shared] {
    std::lock_guard lock(shared.mutex);
    shared.Stop();
  };
  {
    Crew crew(shared);
    for (int i = 0; i < connections; ++i) {
      crew.Start([&] { Send(shared, target, links, policy); });
    }
    for (;;) {
      std::vector<SendResult> attempts;
      {
        std::unique_lock lock(shared.mutex);
        for (;;) {
          bool queued = false;
          while (shared.MayHandOut(links.size(), next + ahead)) {
            shared.queue.push_back(shared.handedOut++);
            queued = true;
          }
          if (queued) shared.changed.notify_all();
          if (shared.done.contains(next) || next >= shared.handedOut) break;
          shared.changed.wait(lock);
        }
        if (next >= shared.handedOut) break;
        const auto it = shared.done.find(next);
        attempts = std::move(it->second);
        shared.done.erase(it);
      }
      const std::span<const Link> link = links.subspan(next, 1);
      ++next;
      for (const SendResult& attempt : attempts) {
        if (callbacks.onAttempt && !callbacks.onAttempt(link, attempt) && !summary.aborted) {
          // Sent all the same: the link keeps its outcome, but nothing more goes.
          summary.aborted = true;
          summary.stopReason = Tr("the history could not be written");
          stopSending();
        }
      }
      const SendResult& result = attempts.back();
      const RequestVerdict& verdict = result.verdict;
      const LinkVerdict v = verdict.links.empty() ? LinkVerdict{} : verdict.links.front();
      if (callbacks.onResult) {
        callbacks.onResult(link.front(), {.outcome = v.outcome,
                                          .httpStatus = result.httpStatus,
                                          .message = v.message,
                                          .attempts = static_cast<int>(attempts.size()),
                                          .reason = v.reason});
      }
      if (verdict.remain) {
        // Replies may reach the server out of order: the least told is the latest.
        summary.remain = std::min(summary.remain.value_or(*verdict.remain), *verdict.remain);
      } else if (summary.remain && v.outcome == Outcome::Accepted) {
        summary.remain = std::max<std::int64_t>(*summary.remain - 1, 0);
      }
      failedInARow = verdict.retry ? failedInARow + 1 : 0;
      if (verdict.quotaExhausted) summary.quotaExhausted = true;
      cutOff = cutOff || verdict.stopped;
      if (!summary.stopReason.empty()) continue;
      if (verdict.quotaExhausted) {
        summary.stopReason = Tr("the quota is used up");
      } else if (verdict.stopRun) {
        summary.stopReason = Tr("the API refused the request: {}", verdict.message);
        unsentReason = StopFailureReason(verdict);
      } else if (failedInARow >= policy.stopAfterFailedRequests) {
        summary.stopReason = Tr("no usable reply to {} requests in a row", failedInARow);
      }
      if (!summary.stopReason.empty()) stopSending();
    }
  }
  if ((next < links.size() || cutOff) && summary.stopReason.empty() && policy.stop != nullptr &&
      policy.stop->Stopped()) {
    summary.stopCause = policy.stop->Cause();
    summary.stopReason = StopReason(summary.stopCause);
  }
  for (; next < links.size(); ++next) {
    if (callbacks.onResult) {
      callbacks.onResult(links[next], {.outcome = Outcome::NotSent, .reason = unsentReason});
    }
  }
  return summary;
}

}  // namespace quorvel::cli
