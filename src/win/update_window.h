#pragma once
// UpdateWindow: the small modal window that shows the new version's download. Its controls are
// made at the places of the form and carry their form names' dialog item ids; the logic in
// update/update_window_logic reaches them through the run time.
#include <functional>
#include <memory>

#include "shell/modal_update_window.h"

namespace quorvel::win {

class FormWindow;
class Win32Runtime;

// Window thread. The window with its controls, not yet shown and without timers or logic (tests
// look at it as the program shows it). Null when the window could not be made.
std::unique_ptr<FormWindow> MakeUpdateForm(Win32Runtime& runtime);

// Window thread. The window (no owner) as the program opens it (shell/modal_update_window.h), each
// timer calling `event` with its role as it ticks; MainWindow is disabled while it runs modally.
// Null when the window could not be made.
std::unique_ptr<ModalWindow> NewUpdateWindow(Win32Runtime& runtime,
                                             std::function<void(UpdateCtl)> event);

}  // namespace quorvel::win
