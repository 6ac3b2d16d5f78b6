#include "shell/program_assembly.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/app_state.h"
#include "app/main_window_logic.h"
#include "platform/process.h"
#include "update/update_leftovers.h"
#include "update/update_service.h"
#include "window_push/link_push.h"

namespace quorvel {

// Members go in reverse order: the logic first, the state last.
struct ProgramAssembly::Parts {
  AppState state;
  std::unique_ptr<UpdateService> update;
  std::unique_ptr<LinkPush> push;
  std::unique_ptr<MainWindowLogic> logic;
  Text publisherSite;
  bool shutDown = false;
};

ProgramAssembly::ProgramAssembly(Shell& shell, ServiceAddresses services, UpdateTrust trust)
    : shell_(shell), parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  ShellRuntime& runtime = shell.Runtime();
  p.publisherSite = services.publisherSite;
  // Global initialisation: the download object and its task record.
  p.update =
      std::make_unique<UpdateService>(runtime, p.state, std::move(services), std::move(trust));
  runtime.SetUpdateWindowHandler(
      [this] { ShowUpdateWindowModal(shell_, parts_->update->Window()); });
  p.push = std::make_unique<LinkPush>(runtime, p.state);
  p.logic = std::make_unique<MainWindowLogic>(
      runtime, p.state,
      MainWindowHooks{
          .usageHit = [&p](std::stop_token stop) { p.update->SendUsageHit(std::move(stop)); },
          .updateCheck = [&p] { p.update->CheckForUpdate(); },
          .startRun = [&p] { p.push->Start(); }});
}

ProgramAssembly::~ProgramAssembly() { Shutdown(); }

void ProgramAssembly::Start() {
  Parts& p = *parts_;
  // An update cut short (the program killed or the system gone down) left files beside it.
  RemoveUpdateLeftovers(platform::ExecutablePath());
  shell_.MakeMainWindow(*p.logic, p.publisherSite);
  // An update that started this program waits to hear that it runs before it lets the old one go.
  // Said once the window exists, and before the created sequence: it may block on the update
  // check, and may itself end this program with an update of its own.
  platform::ReportRunning();
  p.logic->OnCreated();
  if (shell_.Runtime().ExitRequested()) return;
  shell_.ShowMainWindow();
}

int ProgramAssembly::Exec() {
  ShellRuntime& runtime = shell_.Runtime();
  if (runtime.ExitRequested()) return runtime.ExitCode();
  return shell_.RunEventLoop();
}

void ProgramAssembly::Shutdown() {
  Parts& p = *parts_;
  if (p.shutDown) return;
  p.shutDown = true;
  // Workers first stop reaching the window, then all are asked to stop and waited for.
  shell_.Runtime().BeginShutdown();
  StopWorkers(*p.push, *p.logic, *p.update, std::chrono::milliseconds(kShutdownWaitMs));
  // Releasing the parts joins their threads, which have ended by now.
  shell_.DropMainWindow();
  p.logic.reset();
  p.push.reset();
  p.update.reset();
}

bool StopWorkers(LinkPush& push, MainWindowLogic& logic, UpdateService& update,
                 std::chrono::milliseconds wait) {
  push.RunWorker().RequestStop();
  logic.UsageHitWorker().RequestStop();
  update.RequestStop();

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - Clock::now(), Clock::duration::zero()));
  };
  bool stopped = push.RunWorker().WaitFor(left());
  stopped = logic.UsageHitWorker().WaitFor(left()) && stopped;
  stopped = update.WaitForStop(static_cast<int>(left().count())) && stopped;
  if (!stopped) {
    // Every blocking call observes its stop within about a second; this is a last word before
    // the caller's joins wait for the straggler.
    (void)std::fputs("quorvel: a worker is slow to stop; waiting for it\n", stderr);
  }
  return stopped;
}

}  // namespace quorvel
