#pragma once
// The program on native Win32 controls (shell/window_program.h): the Win32 run time, MainWindow,
// the modal update window and the thread's message loop. wWinMain starts the program through it.
#include <memory>

#include "shell/window_program.h"
#include "win/main_window.h"
#include "win/update_window.h"
#include "win/win32_runtime.h"

namespace quorvel::win {

std::unique_ptr<MainWindow> NewMainWindow(Win32Runtime& runtime, MainWindowLogic& logic,
                                          const Text& publisherSite);
inline void ShowWindow(MainWindow& window) { window.Show(); }
int RunEventLoopOf(Win32Runtime& runtime);

using Program = WindowProgram<Win32Runtime, MainWindow>;

}  // namespace quorvel::win
