#include "win/window_thread_bridge.h"

namespace quorvel::win {
namespace {

constexpr UINT kRunQueue = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 2;
constexpr const wchar_t* kBridgeClass = L"QuorvelWindowThreadBridge";

ATOM RegisterBridgeClass(WNDPROC procedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kBridgeClass;
  return ::RegisterClassExW(&wc);  // a second bridge finds the class registered: fine
}

}  // namespace

WindowThreadBridge::WindowThreadBridge() : threadId_(::GetCurrentThreadId()) {
  RegisterBridgeClass(&WindowThreadBridge::WindowProc);
  window_.reset(::CreateWindowExW(0, kBridgeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr));
  if (window_) {
    ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
}

WindowThreadBridge::~WindowThreadBridge() {
  BeginShutdown();
  if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK WindowThreadBridge::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  if (message == kRunQueue) {
    auto* bridge =
        reinterpret_cast<WindowThreadBridge*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (bridge != nullptr) bridge->RunQueued();
    return 0;
  }
  if (message == WM_TIMER) {
    auto* bridge =
        reinterpret_cast<WindowThreadBridge*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    ::KillTimer(window, wParam);
    if (bridge == nullptr) return 0;
    const auto it = bridge->later_.find(wParam);
    if (it == bridge->later_.end()) return 0;
    const std::function<void()> work = std::move(it->second);
    bridge->later_.erase(it);
    work();
    return 0;
  }
  if (message == kQuit) {
    ::PostQuitMessage(static_cast<int>(wParam));
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void WindowThreadBridge::Enqueue(std::function<void()> work) {
  bool wake = false;
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(work));
    wake = !wakePosted_;
    wakePosted_ = true;
  }
  // A failed post (the window gone at the very end) leaves the work queued; shutdown has begun
  // by then, and the work does nothing.
  if (wake) ::PostMessageW(window_.get(), kRunQueue, 0, 0);
}

void WindowThreadBridge::RunQueued() {
  {
    std::lock_guard lock(queueMutex_);
    wakePosted_ = false;  // work queued from here on posts a new wake-up
  }
  // One at a time, the lock released while each runs: a call may open a modal loop, in which the
  // following ones are carried out. So that loop learns of them, a wake-up stays posted while
  // work is left behind the running one.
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
    if (wake) ::PostMessageW(window_.get(), kRunQueue, 0, 0);
    work();
  }
}

void WindowThreadBridge::PostQuit(int code) {
  ::PostMessageW(window_.get(), kQuit, static_cast<WPARAM>(code), 0);
}

void WindowThreadBridge::Later(UINT_PTR id, int milliseconds, std::function<void()> work) {
  if (later_.contains(id)) return;
  if (::SetTimer(window_.get(), id, static_cast<UINT>(milliseconds), nullptr) != 0) {
    later_[id] = std::move(work);
  }
}

void WindowThreadBridge::BeginShutdown() {
  std::lock_guard lock(callsMutex_);
  shuttingDown_ = true;
  writesStopped_ = true;
  for (const auto& call : pending_) {
    std::lock_guard callLock(call->mutex);
    if (!call->running) call->cancelled = true;
    call->cv.notify_all();
  }
}

std::size_t WindowThreadBridge::WaitingCalls() {
  std::lock_guard lock(callsMutex_);
  return pending_.size();
}

void WindowThreadBridge::Dispatch(const std::shared_ptr<PendingCall>& call,
                                  std::function<void()> work) {
  {
    std::lock_guard lock(callsMutex_);
    if (shuttingDown_) return;
    pending_.insert(call);
  }
  Enqueue([call, work = std::move(work)] {
    {
      std::lock_guard lock(call->mutex);
      if (call->cancelled) return;
      call->running = true;
    }
    // Not under the lock: the work may open a modal loop that runs further calls.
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

void WindowThreadBridge::Post(std::function<void()> write) {
  if (writesStopped_) return;
  ++pendingWrites_;
  Enqueue([this, write = std::move(write)] {
    if (!writesStopped_) write();
    --pendingWrites_;
  });
}

}  // namespace quorvel::win
