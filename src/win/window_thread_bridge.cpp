#include "win/window_thread_bridge.h"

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

}  // namespace

// A failed post (the window gone at the very end) leaves the work queued; shutdown has begun by
// then, and the work does nothing.
WindowThreadBridge::WindowThreadBridge()
    : CallQueue([this] { ::PostMessageW(window_.get(), kRunQueue, 0, 0); }) {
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
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void WindowThreadBridge::Later(UINT_PTR id, int milliseconds, std::function<void()> work) {
  if (later_.contains(id)) return;
  if (::SetTimer(window_.get(), id, static_cast<UINT>(milliseconds), nullptr) != 0) {
    later_[id] = std::move(work);
  }
}

}  // namespace quorvel::win
