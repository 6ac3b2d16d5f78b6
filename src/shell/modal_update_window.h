#pragma once
// UpdateWindow's run, the same for every shell: the shell makes the window (ModalWindow), and this
// starts its timers, hands its events to UpdateWindowLogic as the form's description says, runs
// its created handling and its modal loop, and tells the logic that it has closed. A failed update
// closes the window from the download's thread through the call queue.
#include <functional>
#include <memory>

#include "app/controls.h"

namespace quorvel {

class Shell;
class UpdateWindowLogic;

// A window as a shell makes it, with its controls, registered with the run time until it goes.
// Window thread only.
class ModalWindow {
 public:
  virtual ~ModalWindow() = default;
  // Shows the window modally (MainWindow takes no input meanwhile) and returns once it has closed:
  // by the user, by Close() or by the program's end.
  virtual void RunModal() = 0;
  // Closes the window as its close box does.
  virtual void Close() = 0;
};

// Window thread. Opens UpdateWindow on `logic` through the shell; returns when it has closed.
void ShowUpdateWindowModal(Shell& shell, UpdateWindowLogic& logic);

// The handler the description names for the control's event (UpdateControlDescription::event).
void OnUpdateEvent(UpdateWindowLogic& logic, UpdateCtl control);

}  // namespace quorvel
