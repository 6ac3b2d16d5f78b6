#pragma once
// The one hand-over from worker threads to the window's thread. A worker's call is carried out on
// the window's thread as one whole operation: a read waits for its result (OnWindowThread), a
// write is queued without waiting (Write) and queued calls run in order, so a worker always sees
// its own writes. Once shutdown has begun, calls from workers return at once with empty results
// and queued writes are dropped, so no worker can hang the end of the program or touch a dead
// widget.
//
// The hand-over itself is a queue under `queueMutex_` and an eventfd that wakes the window's
// thread (a QSocketNotifier there runs the queue). Qt's own cross-thread event posting would do,
// but its locks are invisible to ThreadSanitizer, which then reports every posted call as a race;
// a std::mutex and an eventfd it understands.
//
// Locks: `queueMutex_` guards `queue_`; `callsMutex_` guards `shuttingDown_` and `pending_`; each
// PendingCall's own mutex guards its flags; `lineTextsMutex_` guards `lineTexts_`. `writesStopped_`
// and `pendingWrites_` are atomics read without a lock; `roots_` and `repaintsHeld_` belong to the
// window's thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

#include "app/controls.h"
#include "text/text.h"

class QSocketNotifier;
class QWidget;

namespace quorvel {

class WindowThreadBridge final : public QObject {
 public:
  // Lives on (and must be made on) the window's thread.
  WindowThreadBridge();
  ~WindowThreadBridge() override;

  bool OnWindowThreadNow() const { return QThread::currentThread() == thread(); }

  // Runs `f` on the window's thread and returns its result (a default value after shutdown).
  template <typename F>
  std::invoke_result_t<F> OnWindowThread(F&& f);
  // Runs `f` on the window's thread: at once when called there, else queued without waiting.
  template <typename F>
  void Write(F&& f);

  // Window thread. A window whose repaints are held while workers call, and whose single-line
  // edit boxes are mirrored for workers to read without a round trip.
  void AddRoot(Form form, QWidget* root);
  void RemoveRoot(Form form);

  // The text of a single-line edit box, as of its last change, for a worker: nothing when a
  // queued write is still on its way (the caller must see its own writes), on the window's
  // thread, or for a box that is not mirrored.
  std::optional<Text> MirroredLineText(Form form, const QString& name);
  // Window thread: the mirror of a box the program has just set holds the program's own bytes.
  void SetMirroredLineText(Form form, const QString& name, const Text& text);

  // From now on calls from other threads return at once; waiting ones are released.
  void BeginShutdown();
  bool ShuttingDown() const { return writesStopped_; }
  // Calls from workers now waiting for the window's thread.
  std::size_t WaitingCalls();

 private:
  struct PendingCall {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool cancelled = false;
    bool running = false;
  };

  void Enqueue(std::function<void()> work);
  void RunQueued();  // window thread
  void Dispatch(const std::shared_ptr<PendingCall>& call, std::function<void()> work);
  void Post(std::function<void()> write);
  // Calls from workers come thousands a second during a run; each would otherwise be followed by
  // a repaint before the worker's next call is taken. Painting waits for a short while instead,
  // so the window shows the run at a steady rate and the run is not slowed by it.
  static constexpr int kRepaintHoldMs = 40;
  void HoldRepaints();

  int wakeFd_ = -1;
  QSocketNotifier* wake_ = nullptr;
  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
  std::mutex callsMutex_;
  bool shuttingDown_ = false;
  std::set<std::shared_ptr<PendingCall>> pending_;
  std::atomic<bool> writesStopped_{false};
  std::atomic<int> pendingWrites_{0};  // queued writes not yet carried out
  std::mutex lineTextsMutex_;
  // A run reads the API address and the extra headers afresh for every link; a round trip to
  // the window's thread for each read tripled the time a fast API needs per link.
  std::map<std::pair<Form, QString>, Text> lineTexts_;
  std::map<Form, QPointer<QWidget>> roots_;
  bool repaintsHeld_ = false;
};

template <typename F>
std::invoke_result_t<F> WindowThreadBridge::OnWindowThread(F&& f) {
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
void WindowThreadBridge::Write(F&& f) {
  if (OnWindowThreadNow()) {
    f();
  } else {
    Post(std::forward<F>(f));
  }
}

}  // namespace quorvel
