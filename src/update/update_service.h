#pragma once
// Everything of the update subsystem the shell needs: the download object and task record made
// at global initialisation, the usage hit, the update check and UpdateWindow's handlers, all
// against the service addresses the program was given.
#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

#include "app/app_state.h"
#include "app/runtime.h"
#include "job/build_info.h"
#include "net/download.h"
#include "update/update_trust.h"
#include "update/update_window_logic.h"
#include "update/usage_hit.h"

namespace quorvel {

class UpdateService {
 public:
  // `trust` says what may authenticate a download: the program passes ReleaseUpdateTrust().
  // `newProgramPatience`: how long an update waits for its new program to say that it runs.
  UpdateService(Runtime& runtime, AppState& state, ServiceAddresses addresses,
                UpdateTrust trust = ReleaseUpdateTrust(),
                std::chrono::milliseconds newProgramPatience = kNewProgramPatience);
  // Part of the exit routine: destroys the download object, which stops a running task and joins
  // its threads. Run it once the run time has begun shutdown, so that the task's last events
  // cannot wait on a window thread that is busy here.
  ~UpdateService();
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  // On a thread of its own, started by the created sequence; a stop request cancels it.
  void SendUsageHit(std::stop_token stop) const;
  void CheckForUpdate();  // on the window's thread; opens UpdateWindow when newer
  UpdateWindowLogic& Window();
  // Asks a running download to stop (the exit routine); returns at once.
  void RequestStop();
  // Waits until no download task runs, at most `timeoutMs`; true when none runs.
  bool WaitForStop(int timeoutMs);

  std::string ManifestUrl() const;
  UsageCounter Counter() const;

 private:
  Runtime& runtime_;
  AppState& state_;
  ServiceAddresses addresses_;
  UpdateTrust trust_;
  std::unique_ptr<CurlDownloadObject> download_;
  TaskParam task_;
  UpdateWindowLogic window_;
};

}  // namespace quorvel
