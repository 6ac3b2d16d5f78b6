#include "win/window_thread_bridge.h"

#include <vector>

namespace quorvel::win {
namespace {

constexpr UINT kRunQueue = WM_APP + 1;
constexpr const wchar_t* kBridgeClass = L"QuorvelWindowThreadBridge";

ATOM RegisterBridgeClass(WNDPROC procedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kBridgeClass;
  return ::RegisterClassExW(&wc);  // a second bridge finds the class registered: fine
}

// The polling bridge of this thread: a thread timer's procedure is told no window to find it by.
thread_local WindowThreadBridge* tPolling = nullptr;

}  // namespace

// A failed post (the window gone at the very end) leaves the work queued; shutdown has begun by
// then, and the work does nothing. A polling bridge needs no post: the timer finds the work.
WindowThreadBridge::WindowThreadBridge(Wakeup wakeup)
    : CallQueue([this] {
        if (window_) ::PostMessageW(window_.get(), kRunQueue, 0, 0);
      }) {
  if (wakeup == Wakeup::Message) {
    RegisterBridgeClass(&WindowThreadBridge::WindowProc);
    window_.reset(::CreateWindowExW(0, kBridgeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr));
  }
  if (window_) {
    ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  } else {
    tPolling = this;
    pollTimer_ = ::SetTimer(nullptr, 0, kPollMs, &WindowThreadBridge::Poll);
  }
}

WindowThreadBridge::~WindowThreadBridge() {
  BeginShutdown();
  if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  if (pollTimer_ != 0) ::KillTimer(nullptr, pollTimer_);
  if (tPolling == this) tPolling = nullptr;
}

void CALLBACK WindowThreadBridge::Poll(HWND, UINT, UINT_PTR, DWORD) {
  WindowThreadBridge* bridge = tPolling;
  if (bridge == nullptr) return;
  bridge->RunQueued();
  const ULONGLONG now = ::GetTickCount64();
  std::vector<UINT_PTR> due;
  for (const auto& [id, later] : bridge->later_) {
    if (later.due <= now) due.push_back(id);
  }
  for (const UINT_PTR id : due) bridge->RunLater(id);
}

void WindowThreadBridge::RunLater(UINT_PTR id) {
  const auto it = later_.find(id);
  if (it == later_.end()) return;
  const std::function<void()> work = std::move(it->second.work);
  later_.erase(it);
  work();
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
    if (bridge != nullptr) bridge->RunLater(wParam);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void WindowThreadBridge::Later(UINT_PTR id, int milliseconds, std::function<void()> work) {
  if (later_.contains(id)) return;
  if (!window_) {
    later_[id] = {.due = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds),
                  .work = std::move(work)};
  } else if (::SetTimer(window_.get(), id, static_cast<UINT>(milliseconds), nullptr) != 0) {
    later_[id] = {.work = std::move(work)};
  }
}

}  // namespace quorvel::win
