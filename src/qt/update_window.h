#pragma once
// UpdateWindow: the small modal dialog that shows the new version's download. Its widgets are
// built in code at the places of the form and carry their form names; the logic in
// update/update_window reaches them through the run time.
#include <memory>

#include "update/update_window_logic.h"

class QDialog;

namespace quorvel {

class QtRuntime;

// Window thread. The dialog with its controls at the form's places, not yet shown and without
// timers or logic (tests look at it as the program shows it).
std::unique_ptr<QDialog> MakeUpdateForm();

// Builds the dialog (no owner), runs its created handling and shows it modally; returns when it
// has closed, by the user or by a failed update.
void ShowUpdateWindowModal(QtRuntime& runtime, UpdateWindowLogic& logic);

}  // namespace quorvel
