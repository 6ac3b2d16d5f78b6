#include "win/program.h"

#include <chrono>

#include "app/app_state.h"
#include "app/main_window_logic.h"
#include "app/program_exit.h"
#include "platform/process.h"
#include "push/link_push.h"
#include "update/update_service.h"
#include "win/main_window.h"
#include "win/message_loop.h"
#include "win/update_window.h"
#include "win/win32_runtime.h"

namespace quorvel::win {

// Members go in reverse order: the window first, the run time last.
struct Program::Parts {
  Win32Runtime runtime;
  AppState state;
  std::unique_ptr<UpdateService> update;
  std::unique_ptr<LinkPush> push;
  std::unique_ptr<MainWindowLogic> logic;
  std::unique_ptr<MainWindow> window;
  Text publisherSite;
  bool shutDown = false;
};

Program::Program(ServiceAddresses services, UpdateTrust trust) : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.publisherSite = services.publisherSite;
  // Global initialisation: the download object and its task record.
  p.update =
      std::make_unique<UpdateService>(p.runtime, p.state, std::move(services), std::move(trust));
  p.runtime.SetUpdateWindowHandler([&p] { ShowUpdateWindowModal(p.runtime, p.update->Window()); });
  p.push = std::make_unique<LinkPush>(p.runtime, p.state);
  p.logic = std::make_unique<MainWindowLogic>(
      p.runtime, p.state,
      MainWindowHooks{.usageHit = [&p](std::stop_token stop) { p.update->SendUsageHit(stop); },
                      .updateCheck = [&p] { p.update->CheckForUpdate(); },
                      .startRun = [&p] { p.push->Start(); }});
}

Program::~Program() { Shutdown(); }

void Program::Start() {
  Parts& p = *parts_;
  p.window = std::make_unique<MainWindow>(p.runtime, *p.logic, p.publisherSite);
  // An update that started this program waits to hear that it runs before it lets the old one go.
  // Said once the window exists: the created sequence may block on the update check for longer
  // than that wait, and may itself end this program with an update of its own.
  platform::ReportRunning();
  p.logic->OnCreated();
  if (p.runtime.ExitRequested()) return;
  p.window->Show();
}

int Program::Exec() {
  if (parts_->runtime.ExitRequested()) return parts_->runtime.ExitCode();
  return RunMessageLoop();
}

void Program::Shutdown() {
  Parts& p = *parts_;
  if (p.shutDown) return;
  p.shutDown = true;
  // Workers first stop reaching the window, then all are asked to stop and waited for.
  p.runtime.BeginShutdown();
  StopWorkers(*p.push, *p.logic, *p.update, std::chrono::milliseconds(kShutdownWaitMs));
  // Releasing the parts joins their threads, which have ended by now.
  p.window.reset();
  p.logic.reset();
  p.push.reset();
  p.update.reset();
}

Win32Runtime& Program::Runtime() { return parts_->runtime; }

}  // namespace quorvel::win
