#include "app/program_exit.h"

#include <algorithm>
#include <cstdio>

#include "app/main_window_logic.h"
#include "push/link_push.h"
#include "update/update_service.h"

namespace quorvel {

bool StopWorkers(LinkPush& push, MainWindowLogic& logic, UpdateService& update,
                 std::chrono::milliseconds wait) {
  push.RunWorker().RequestStop();
  logic.UsageHitWorker().RequestStop();
  update.RequestStop();

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - Clock::now(), Clock::duration::zero()));
  };
  bool stopped = push.RunWorker().WaitFor(left());
  stopped = logic.UsageHitWorker().WaitFor(left()) && stopped;
  stopped = update.WaitForStop(static_cast<int>(left().count())) && stopped;
  if (!stopped) {
    // Every blocking call observes its stop within about a second; this is a last word before
    // the caller's joins wait for the straggler.
    (void)std::fputs("quorvel: a worker is slow to stop; waiting for it\n", stderr);
  }
  return stopped;
}

}  // namespace quorvel
