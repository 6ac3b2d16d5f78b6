#pragma once
// The one hand-over from worker threads to the window's thread, whatever the toolkit. A worker's
// call is carried out on the window's thread as one whole operation: a read waits for its result
// (OnWindowThread), a write is queued without waiting (Write) and queued calls run in order, so a
// worker always sees its own writes. Once shutdown has begun, calls from workers return at once
// with empty results and queued writes are dropped, so no worker can hang the end of the program
// or touch a dead window.
//
// The toolkit gives only the wake-up: a function, callable from any thread, after which the
// window's thread calls RunQueued soon. One wake-up stands for the whole queue, so thousands of
// queued writes never fill a toolkit's event queue, and one stays outstanding while work is left
// behind a running call, so a modal loop opened by that call carries out the rest.
//
// The queue also mirrors single-line edit boxes for workers to read without a round trip: a run
// reads the API address and the extra headers afresh for every link, and a round trip to the
// window's thread for each read tripled the time a fast API needs per link. A write that names
// the one control it changes (WriteTo) leaves the mirrors of the others readable while it is on
// its way, so a run's writes to the list and the log do not send those reads the long way.
//
// The window's thread carries out queued calls for at most kRunSlice per wake-up, then goes back
// to its event loop (a wake-up stays asked for): workers that never wait could otherwise keep it
// from painting for as long as they write.
//
// Locks: `queueMutex_` guards `queue_` and `wakePosted_`; `callsMutex_` guards `shuttingDown_` and
// `pending_`; each PendingCall's own mutex guards its flags; `linesMutex_` guards `lines_` and
// `pendingTargets_`. `writesStopped_`, `pendingWrites_` and `untargetedWrites_` are atomics read
// without a lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <type_traits>
#include <utility>

#include "app/controls.h"
#include "text/text.h"

namespace quorvel {

class CallQueue {
 public:
  // Made on, and belongs to, the window's thread.
  explicit CallQueue(std::function<void()> wake);
  ~CallQueue();
  CallQueue(const CallQueue&) = delete;
  CallQueue& operator=(const CallQueue&) = delete;

  // Window thread: a step taken before each worker's call runs.
  void SetBeforeEachCall(std::function<void()> step) { beforeEachCall_ = std::move(step); }

  bool OnWindowThreadNow() const { return std::this_thread::get_id() == owner_; }

  // Runs `f` on the window's thread and returns its result (a default value after shutdown).
  template <typename F>
  std::invoke_result_t<F> OnWindowThread(F&& f);
  // Runs `f` on the window's thread: at once when called there, else queued without waiting.
  template <typename F>
  void Write(F&& f);
  // The same for a write that changes `target` and no other control.
  template <typename F>
  void WriteTo(ControlId target, F&& f);
  // Runs `f` on the window's thread by a later turn of its event loop (a modal one included),
  // also when called there: a window's close or the loops' end, asked for by a caller that is
  // still in the middle of what it does. Dropped once shutdown has begun, as writes are.
  template <typename F>
  void Defer(F&& f) {
    Post(std::forward<F>(f), std::nullopt);
  }

  static constexpr std::chrono::milliseconds kRunSlice{20};

  // Window thread, after a wake-up: carries out the queued calls.
  void RunQueued();

  // From now on calls from other threads return at once; waiting ones are released.
  void BeginShutdown();
  bool ShuttingDown() const { return writesStopped_; }
  // Whether queued writes are still on their way to the window's thread.
  bool WritesPending() const { return pendingWrites_ > 0; }
  // Calls from workers now waiting for the window's thread.
  std::size_t WaitingCalls();

  // The text of a single-line edit box, as of its last change, for a worker: nothing when a
  // queued write that may change the box is still on its way (the caller must see its own
  // writes), on the window's thread, after shutdown has begun, or for a box that is not mirrored.
  std::optional<Text> MirroredLine(ControlId id);
  // Window thread: the box's text now (mirrors it from here on).
  void MirrorLine(ControlId id, Text text);
  // Window thread: the box's text now, if the box is mirrored.
  void UpdateMirroredLine(ControlId id, const Text& text);
  // Window thread: the form's boxes are gone.
  void ForgetLines(Form form);

 private:
  struct PendingCall {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool cancelled = false;
    bool running = false;
  };
  using Key = std::pair<Form, std::uint8_t>;

  void Enqueue(std::function<void()> work);
  void Dispatch(const std::shared_ptr<PendingCall>& call, std::function<void()> work);
  void Post(std::function<void()> write, std::optional<Key> target);
  void BeforeEachCall() const {
    if (beforeEachCall_) beforeEachCall_();
  }

  std::thread::id owner_;
  std::function<void()> wake_;
  std::function<void()> beforeEachCall_;  // window thread only
  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
  bool wakePosted_ = false;
  std::mutex callsMutex_;
  bool shuttingDown_ = false;
  std::set<std::shared_ptr<PendingCall>> pending_;
  std::atomic<bool> writesStopped_{false};
  std::atomic<int> pendingWrites_{0};     // queued writes not yet carried out or dropped
  std::atomic<int> untargetedWrites_{0};  // those of them that may change any control
  std::mutex linesMutex_;
  std::map<Key, Text> lines_;
  std::map<Key, int> pendingTargets_;  // queued writes by the control they change
};

template <typename F>
std::invoke_result_t<F> CallQueue::OnWindowThread(F&& f) {
  using R = std::invoke_result_t<F>;
  if (OnWindowThreadNow()) return f();
  auto call = std::make_shared<PendingCall>();
  if constexpr (std::is_void_v<R>) {
    Dispatch(call, [&f] { f(); });
  } else {
    // The result lives on the heap: a cancelled caller may be gone when the work would finish.
    auto result = std::make_shared<std::optional<R>>();
    Dispatch(call, [&f, result] { result->emplace(f()); });
    std::lock_guard lock(call->mutex);
    return result->has_value() ? std::move(**result) : R{};
  }
}

template <typename F>
void CallQueue::Write(F&& f) {
  if (OnWindowThreadNow()) {
    f();
  } else {
    Post(std::forward<F>(f), std::nullopt);
  }
}

template <typename F>
void CallQueue::WriteTo(ControlId target, F&& f) {
  if (OnWindowThreadNow()) {
    f();
  } else {
    Post(std::forward<F>(f), Key{target.form, target.index});
  }
}

}  // namespace quorvel
