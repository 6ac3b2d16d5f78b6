#pragma once
// The window thread's message loops: the program's own, the modal one of UpdateWindow and the
// waits that keep processing events. Each hands WM_QUIT on to the loop around it, so ending the
// program ends every loop, the innermost first.
#include <chrono>
#include <functional>
#include <optional>

#include "win/windows_api.h"

namespace quorvel::win {

// Runs until WM_QUIT; its exit code.
int RunMessageLoop();

// Processes messages until `done` returns true or `deadline` has passed. A WM_QUIT that arrives
// is posted again for the loop around this one, and this one returns its code.
std::optional<int> ProcessMessagesUntil(
    const std::function<bool()>& done,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

}  // namespace quorvel::win
