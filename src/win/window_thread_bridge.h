#pragma once
// The one hand-over from worker threads to the window's thread. A worker's call is carried out on
// the window's thread as one whole operation: a read waits for its result (OnWindowThread), a
// write is queued without waiting (Write) and queued calls run in order, so a worker always sees
// its own writes. Once shutdown has begun, calls from workers return at once with empty results
// and queued writes are dropped, so no worker can hang the end of the program or touch a dead
// window.
//
// The queue lives under `queueMutex_`; a private message posted to a message-only window of the
// window's thread runs it. One message stands for the whole queue (`wakePosted_`), so thousands of
// queued writes never fill the thread's message queue (Windows keeps at most 10,000 posted
// messages per thread). The message is dispatched by every message loop of the thread, a modal
// one (message box, update window) included.
//
// Locks: `queueMutex_` guards `queue_` and `wakePosted_`; `callsMutex_` guards `shuttingDown_` and
// `pending_`; each PendingCall's own mutex guards its flags. `writesStopped_` and `pendingWrites_`
// are atomics.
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

#include "win/windows_api.h"

namespace quorvel::win {

class WindowThreadBridge {
 public:
  // Made on, and belongs to, the window's thread.
  WindowThreadBridge();
  ~WindowThreadBridge();
  WindowThreadBridge(const WindowThreadBridge&) = delete;
  WindowThreadBridge& operator=(const WindowThreadBridge&) = delete;

  bool OnWindowThreadNow() const { return ::GetCurrentThreadId() == threadId_; }
  // The message-only window of the window's thread (clipboard owner, target of the wake-up).
  HWND Window() const { return window_.get(); }

  // Runs `f` on the window's thread and returns its result (a default value after shutdown).
  template <typename F>
  std::invoke_result_t<F> OnWindowThread(F&& f);
  // Runs `f` on the window's thread: at once when called there, else queued without waiting.
  template <typename F>
  void Write(F&& f);

  // Any thread: PostQuitMessage(code) on the window's thread, which ends its message loops.
  void PostQuit(int code);
  // Window thread: runs `work` once, `milliseconds` from now, unless work under the same `id` is
  // already waiting (then that one runs).
  void Later(UINT_PTR id, int milliseconds, std::function<void()> work);

  // From now on calls from other threads return at once; waiting ones are released.
  void BeginShutdown();
  bool ShuttingDown() const { return writesStopped_; }
  // Whether queued writes are still on their way to the window's thread.
  bool WritesPending() const { return pendingWrites_ > 0; }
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
  struct WindowDeleter {
    void operator()(HWND window) const { ::DestroyWindow(window); }
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Enqueue(std::function<void()> work);
  void RunQueued();  // window thread
  void Dispatch(const std::shared_ptr<PendingCall>& call, std::function<void()> work);
  void Post(std::function<void()> write);

  DWORD threadId_ = 0;
  std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter> window_;
  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
  bool wakePosted_ = false;
  std::map<UINT_PTR, std::function<void()>> later_;  // window thread only
  std::mutex callsMutex_;
  bool shuttingDown_ = false;
  std::set<std::shared_ptr<PendingCall>> pending_;
  std::atomic<bool> writesStopped_{false};
  std::atomic<int> pendingWrites_{0};  // queued writes not yet carried out or dropped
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

}  // namespace quorvel::win
