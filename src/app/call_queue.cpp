#include "app/call_queue.h"

namespace quorvel {

CallQueue::CallQueue(std::function<void()> wake)
    : owner_(std::this_thread::get_id()), wake_(std::move(wake)) {}

CallQueue::~CallQueue() { BeginShutdown(); }

void CallQueue::Enqueue(std::function<void()> work) {
  bool wake = false;
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(work));
    wake = !wakePosted_;
    wakePosted_ = true;
  }
  // A wake-up that fails (the window gone at the very end) leaves the work queued; shutdown has
  // begun by then, and the work does nothing.
  if (wake) wake_();
}

void CallQueue::RunQueued() {
  {
    std::lock_guard lock(queueMutex_);
    wakePosted_ = false;  // work queued from here on asks for a new wake-up
  }
  // One at a time, the lock released while each runs: a call may open a modal loop, in which the
  // following ones are carried out. So that loop learns of them, a wake-up stays asked for while
  // work is left behind the running one; the same wake-up brings this thread back after its slice.
  const auto sliceEnd = std::chrono::steady_clock::now() + kRunSlice;
  for (;;) {
    std::function<void()> work;
    bool wake = false;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
      wake = !queue_.empty() && !wakePosted_;
      if (wake) wakePosted_ = true;
    }
    if (wake) wake_();
    work();
    if (std::chrono::steady_clock::now() >= sliceEnd) return;
  }
}

void CallQueue::BeginShutdown() {
  std::lock_guard lock(callsMutex_);
  shuttingDown_ = true;
  writesStopped_ = true;
  for (const auto& call : pending_) {
    std::lock_guard callLock(call->mutex);
    if (!call->running) call->cancelled = true;
    call->cv.notify_all();
  }
}

std::size_t CallQueue::WaitingCalls() {
  std::lock_guard lock(callsMutex_);
  return pending_.size();
}

void CallQueue::Dispatch(const std::shared_ptr<PendingCall>& call, std::function<void()> work) {
  {
    std::lock_guard lock(callsMutex_);
    if (shuttingDown_) return;
    pending_.insert(call);
  }
  Enqueue([this, call, work = std::move(work)] {
    {
      std::lock_guard lock(call->mutex);
      if (call->cancelled) return;
      call->running = true;
    }
    // Not under the lock: the work may open a modal loop that runs further calls.
    BeforeEachCall();
    work();
    std::lock_guard lock(call->mutex);
    call->done = true;
    call->cv.notify_all();
  });
  {
    std::unique_lock lock(call->mutex);
    call->cv.wait(lock, [&] { return call->done || call->cancelled; });
  }
  std::lock_guard lock(callsMutex_);
  pending_.erase(call);
}

void CallQueue::Post(std::function<void()> write, std::optional<Key> target) {
  if (writesStopped_) return;
  ++pendingWrites_;
  if (target) {
    std::lock_guard lock(linesMutex_);
    ++pendingTargets_[*target];
  } else {
    ++untargetedWrites_;
  }
  Enqueue([this, write = std::move(write), target] {
    if (!writesStopped_) {
      BeforeEachCall();
      write();
    }
    if (target) {
      std::lock_guard lock(linesMutex_);
      if (const auto it = pendingTargets_.find(*target); it != pendingTargets_.end()) {
        if (--it->second == 0) pendingTargets_.erase(it);
      }
    } else {
      --untargetedWrites_;
    }
    --pendingWrites_;
  });
}

std::optional<Text> CallQueue::MirroredLine(ControlId id) {
  if (OnWindowThreadNow() || writesStopped_ || untargetedWrites_ > 0) return std::nullopt;
  const Key key{id.form, id.index};
  std::lock_guard lock(linesMutex_);
  const auto it = lines_.find(key);
  if (it == lines_.end() || pendingTargets_.contains(key)) return std::nullopt;
  return it->second;
}

void CallQueue::MirrorLine(ControlId id, Text text) {
  std::lock_guard lock(linesMutex_);
  lines_[{id.form, id.index}] = std::move(text);
}

void CallQueue::UpdateMirroredLine(ControlId id, const Text& text) {
  std::lock_guard lock(linesMutex_);
  const auto it = lines_.find({id.form, id.index});
  if (it != lines_.end()) it->second = text;
}

void CallQueue::ForgetLines(Form form) {
  std::lock_guard lock(linesMutex_);
  std::erase_if(lines_, [form](const auto& entry) { return entry.first.first == form; });
}

}  // namespace quorvel
