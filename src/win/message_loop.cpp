/*
 * Both loops pass each message through DispatchOne. It offers keyboard messages to IsDialogMessage
 * on their top-level window, for dialog-style Tab and arrow handling, before translating and
 * dispatching. RunMessageLoop blocks in GetMessage. ProcessMessagesUntil empties the queue, checks
 * `done` after each message, then sleeps until input arrives or the deadline passes.
 */
#include "win/message_loop.h"

#include <algorithm>

namespace quorvel::win {
namespace {

void DispatchOne(MSG& msg) {
  // Tab and the arrow keys move between the controls of a form, as in a dialog.
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd != nullptr) {
    HWND top = ::GetAncestor(msg.hwnd, GA_ROOT);
    if (top != nullptr && ::IsDialogMessageW(top, &msg)) return;
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

}  // namespace

int RunMessageLoop() {
  MSG msg{};
  for (;;) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    // GetMessage returns -1 on failure; the loop ends with 1 instead of spinning on the error.
    if (got == -1) return 1;
    DispatchOne(msg);
  }
}

std::optional<int> ProcessMessagesUntil(const std::function<bool()>& done,
                                        std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  MSG msg{};
  for (;;) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        const int code = static_cast<int>(msg.wParam);
        ::PostQuitMessage(code);
        return code;
      }
      DispatchOne(msg);
      if (done && done()) return std::nullopt;
    }
    if (done && done()) return std::nullopt;
    DWORD wait = INFINITE;
    if (deadline != Clock::time_point::max()) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return std::nullopt;
      // Rounded up, so 0.3 ms left waits 1 ms rather than 0, which would spin until the deadline;
      // capped below INFINITE.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      wait = static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF));
    }
    ::MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

}  // namespace quorvel::win
