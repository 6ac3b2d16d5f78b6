#pragma once
// The hand-over from worker threads to the window's thread (app/call_queue.h) with the Win32
// wake-up: a private message posted to a message-only window of the window's thread. The message
// is dispatched by every message loop of the thread, a modal one (message box, update window)
// included. The queue asks for one wake-up at a time, so thousands of queued writes never fill the
// thread's message queue (Windows keeps at most 10,000 posted messages per thread).
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

#include "app/call_queue.h"
#include "win/windows_api.h"

namespace quorvel::win {

class WindowThreadBridge final : public CallQueue {
 public:
  // How the window's thread learns of queued work: the private message, or, when the
  // message-only window cannot be made (the process out of window handles), a thread timer that
  // looks at the queue every few milliseconds: slower, never stuck. Tests choose the timer.
  enum class Wakeup : unsigned char { Message, Poll };

  // Made on, and belongs to, the window's thread.
  explicit WindowThreadBridge(Wakeup wakeup = Wakeup::Message);
  ~WindowThreadBridge();
  WindowThreadBridge(const WindowThreadBridge&) = delete;
  WindowThreadBridge& operator=(const WindowThreadBridge&) = delete;

  // The message-only window of the window's thread (clipboard owner, target of the wake-up);
  // none when the bridge polls.
  HWND Window() const { return window_.get(); }

  // Window thread: runs `work` once, `milliseconds` from now, unless work under the same `id` is
  // already waiting (then that one runs).
  void Later(UINT_PTR id, int milliseconds, std::function<void()> work);

 private:
  struct WindowDeleter {
    void operator()(HWND window) const { ::DestroyWindow(window); }
  };

  struct LaterWork {
    ULONGLONG due = 0;  // when polling: the tick count it runs at
    std::function<void()> work;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void CALLBACK Poll(HWND window, UINT message, UINT_PTR id, DWORD time);
  void RunLater(UINT_PTR id);

  static constexpr UINT kPollMs = 10;

  std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter> window_;
  UINT_PTR pollTimer_ = 0;
  std::map<UINT_PTR, LaterWork> later_;  // window thread only
};

}  // namespace quorvel::win
