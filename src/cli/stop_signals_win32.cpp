#include <windows.h>

#include <atomic>

#include "cli/stop_signals.h"

namespace quorvel::cli {
namespace {

// Windows ends the process a few seconds after a close, logoff or shutdown event; the run gets
// just under that to finish its requests and record them.
constexpr DWORD kCloseGraceMs = 4500;

// The system calls the handler on a thread of its own, so it may make the request itself.
std::atomic<RunStop*> gStop{nullptr};
HANDLE gFinished = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  RunStop* stop = gStop.load();
  if (stop == nullptr) return FALSE;
  if (stop->Cause() == StopCause::Interrupt || stop->Cause() == StopCause::Terminate) {
    return FALSE;  // asked twice: the default handler ends the program at once
  }
  stop->Request(event == CTRL_C_EVENT ? StopCause::Interrupt : StopCause::Terminate);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The process ends when this returns: give the requests in flight the few seconds Windows
    // allows to finish and be recorded.
    WaitForSingleObject(gFinished, kCloseGraceMs);
  }
  return TRUE;
}

}  // namespace

struct StopSignals::State {};

StopSignals::StopSignals(RunStop& stop) : state_(std::make_unique<State>()) {
  gFinished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gStop = &stop;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopSignals::~StopSignals() {
  if (gFinished != nullptr) SetEvent(gFinished);
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  gStop = nullptr;
  // gFinished stays open: a close event's handler may still be waiting on it as the process ends.
}

}  // namespace quorvel::cli
