#pragma once
// UpdateWindow: the small modal window that shows the new version's download. Its controls are
// made at the places of the form and carry their form names' dialog item ids; the logic in
// update/update_window_logic reaches them through the run time.
#include <memory>

#include "update/update_window_logic.h"

namespace quorvel::win {

class FormWindow;
class Win32Runtime;

// Window thread. The window with its controls, not yet shown and without timers or logic (tests
// look at it as the program shows it). Null when the window could not be made.
std::unique_ptr<FormWindow> MakeUpdateForm(Win32Runtime& runtime);

// Window thread. Builds the window (no owner; MainWindow is disabled while it is open), runs its
// created handling and its modal loop; returns when it has closed, by the user, by a failed
// update or by the program's end.
void ShowUpdateWindowModal(Win32Runtime& runtime, UpdateWindowLogic& logic);

}  // namespace quorvel::win
