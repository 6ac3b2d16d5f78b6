#pragma once
// The program on Qt 6 Widgets (shell/window_program.h): the Qt run time, MainWindowForm, the
// update dialog and QApplication's event loop. main() and the GUI tests both start the program
// through it.
#include <memory>

#include "qt/main_window_form.h"
#include "qt/qt_runtime.h"
#include "qt/update_window.h"
#include "shell/window_program.h"

namespace quorvel {

// Also gives every window of the program its icon.
std::unique_ptr<MainWindowForm> NewMainWindow(QtRuntime& runtime, MainWindowLogic& logic,
                                              const Text& publisherSite);
void ShowWindow(MainWindowForm& window);
int RunEventLoopOf(QtRuntime& runtime);

using Program = WindowProgram<QtRuntime, MainWindowForm>;

}  // namespace quorvel
