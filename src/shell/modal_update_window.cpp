#include "shell/modal_update_window.h"

#include "app/update_form.h"
#include "shell/program_assembly.h"
#include "update/update_window_logic.h"

namespace quorvel {

void OnUpdateEvent(UpdateWindowLogic& logic, UpdateCtl control) {
  switch (UpdateFormControl(control).event) {
    case UpdateEvent::Tick:
      logic.OnTimer(control);
      break;
    case UpdateEvent::None:
      break;
  }
}

void ShowUpdateWindowModal(Shell& shell, UpdateWindowLogic& logic) {
  ShellRuntime& runtime = shell.Runtime();
  std::shared_ptr<ModalWindow> window =
      shell.MakeUpdateWindow([&logic](UpdateCtl control) { OnUpdateEvent(logic, control); });
  if (window == nullptr) {
    logic.OnWindowClosed();
    return;
  }
  // The timers run from the moment the window exists.
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.kind == ControlKind::Timer) runtime.SetTimerPeriod(c.role, kUpdateTimerPeriod);
  }
  // A failed update closes the window from the download's thread, or from the created handling
  // before the modal loop runs: the close waits in the call queue for a turn of the loop, and
  // finds the window only while it is open (the queue may carry it out after this has returned).
  logic.SetCloseWindow([&queue = runtime.Queue(), open = std::weak_ptr<ModalWindow>(window)] {
    queue.Defer([open] {
      if (const std::shared_ptr<ModalWindow> shown = open.lock()) shown->Close();
    });
  });
  logic.OnCreated();
  window->RunModal();
  logic.SetCloseWindow(nullptr);
  // Closed by the user, the failure or the program's end: a download still running stops, and
  // nothing is replaced or started afterwards.
  logic.OnWindowClosed();
  window.reset();
}

}  // namespace quorvel
