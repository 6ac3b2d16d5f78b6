#pragma once
// UpdateWindow: the small modal dialog that shows the new version's download. Its widgets are
// built in code at the places of the form and carry their form names; the logic in
// update/update_window_logic reaches them through the run time.
#include <functional>
#include <memory>

#include "shell/modal_update_window.h"

class QDialog;

namespace quorvel {

class QtRuntime;

// Window thread. The dialog with its controls at the form's places, not yet shown and without
// timers or logic (tests look at it as the program shows it).
std::unique_ptr<QDialog> MakeUpdateForm();

// Window thread. The dialog (no owner) as the program opens it (shell/modal_update_window.h), its
// timers made, each calling `event` with its role as it ticks.
std::unique_ptr<ModalWindow> NewUpdateWindow(QtRuntime& runtime,
                                             std::function<void(UpdateCtl)> event);

}  // namespace quorvel
