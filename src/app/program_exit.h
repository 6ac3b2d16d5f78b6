#pragma once
// The exit routine's wait, the same in both shells: every worker of the program is asked to stop
// at once (a request in flight is cancelled, sleeps end), then waited for, at most `wait` in all.
#include <chrono>

namespace quorvel {

class LinkPush;
class MainWindowLogic;
class UpdateService;

// False when a worker had not ended in time (a word goes to stderr; the caller's joins then wait
// for the straggler).
bool StopWorkers(LinkPush& push, MainWindowLogic& logic, UpdateService& update,
                 std::chrono::milliseconds wait);

}  // namespace quorvel
