#pragma once
// The whole window program as one object, the same for every shell: its parts are made and wired
// in the constructor, started in Start(), and ended in Shutdown() in one order. A shell gives
// only what is its own: its run time, the main window and the update window it builds, and its
// event loop.
#include <chrono>
#include <functional>
#include <memory>

#include "app/shell_runtime.h"
#include "job/build_info.h"
#include "shell/modal_update_window.h"
#include "text/text.h"
#include "update/update_trust.h"

namespace quorvel {

class LinkPush;
class MainWindowLogic;
class UpdateService;
class UpdateWindowLogic;

// What a window shell gives the program. Everything runs on the window's thread.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual ShellRuntime& Runtime() = 0;
  // Makes UpdateWindow, not shown yet (shell/modal_update_window.h runs it); every control whose
  // description names an event calls `event` with its role on it. Null when it cannot be made.
  virtual std::unique_ptr<ModalWindow> MakeUpdateWindow(std::function<void(UpdateCtl)> event) = 0;
  // Builds the main window (not shown yet).
  virtual void MakeMainWindow(MainWindowLogic& logic, const Text& publisherSite) = 0;
  virtual void ShowMainWindow() = 0;
  // Destroys the main window; its workers have ended by then.
  virtual void DropMainWindow() = 0;
  // Runs the event loop until the program ends; the exit code.
  virtual int RunEventLoop() = 0;
};

class ProgramAssembly {
 public:
  // `trust` is what authenticates an update: main() leaves it at the release build's key; tests
  // give a key of their own (and the certificate of their https server).
  ProgramAssembly(Shell& shell, ServiceAddresses services, UpdateTrust trust);
  // Runs Shutdown() when it has not run yet.
  ~ProgramAssembly();
  ProgramAssembly(const ProgramAssembly&) = delete;
  ProgramAssembly& operator=(const ProgramAssembly&) = delete;

  // Builds the main window, runs its created sequence and shows it. Nothing is shown when the
  // created sequence already ended the program (a completed update).
  void Start();
  // Runs the event loop unless the program has already been ended; the exit code.
  int Exec();
  // The exit routine: late calls from workers return at once, every worker is asked to stop and
  // waited for (at most kShutdownWaitMs in all), then the window and the parts are released.
  void Shutdown();
  static constexpr int kShutdownWaitMs = 2000;

 private:
  struct Parts;
  Shell& shell_;
  std::unique_ptr<Parts> parts_;
};

// The exit routine's wait: every worker of the program is asked to stop at once (a request in
// flight is cancelled, sleeps end), then waited for, at most `wait` in all. False when a worker
// had not ended in time (a word goes to stderr; the caller's joins then wait for the straggler).
bool StopWorkers(LinkPush& push, MainWindowLogic& logic, UpdateService& update,
                 std::chrono::milliseconds wait);

}  // namespace quorvel
