#pragma once
// Everything of the update subsystem the shell needs, with its build-time addresses: the download
// object and task record made at global initialisation, the usage hit, the update check and
// UpdateWindow's handlers.
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/runtime.h"
#include "net/download.h"
#include "update/update_window.h"
#include "update/usage_hit.h"

namespace quorvel {

class UpdateService {
 public:
  UpdateService(Runtime& runtime, AppState& state);
  // Part of the exit routine: destroys the download object, which stops a running task. Run it
  // once the run time has begun shutdown, so that the task's last events cannot wait on a window
  // thread that is busy here.
  ~UpdateService();
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  // On a thread of its own, started by the created sequence. Static: it needs nothing of the
  // service, so a hit still under way when the program ends touches no destroyed object.
  static void SendUsageHit();
  void CheckForUpdate();  // on the window's thread; opens UpdateWindow when newer
  UpdateWindowLogic& Window();

  static std::string ManifestUrl();
  static UsageCounter Counter();

 private:
  Runtime& runtime_;
  AppState& state_;
  std::unique_ptr<CurlDownloadObject> download_;
  TaskParam task_;
  UpdateWindowLogic window_;
};

}  // namespace quorvel
