/*
 * Supplies the Win32 hooks WindowProgram uses to make MainWindow and run the event loop, which is
 * simply the thread's message loop.
 */
#include "win/program.h"

#include "win/message_loop.h"

namespace quorvel::win {

std::unique_ptr<MainWindow> NewMainWindow(Win32Runtime& runtime, MainWindowLogic& logic,
                                          const Text& publisherSite) {
  return std::make_unique<MainWindow>(runtime, logic, publisherSite);
}

int RunEventLoopOf(Win32Runtime& /*runtime*/) { return RunMessageLoop(); }

}  // namespace quorvel::win
