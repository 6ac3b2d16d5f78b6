#pragma once
// The whole program as one object: global initialisation in the constructor, the exit routine in
// Shutdown(). wWinMain starts the program through it.
#include <memory>

#include "app/build_info.h"
#include "update/update_trust.h"

namespace quorvel::win {

class Win32Runtime;
class MainWindow;

class Program {
 public:
  // `trust` is what authenticates an update: wWinMain leaves it at the release build's key.
  explicit Program(ServiceAddresses services = DefaultServiceAddresses(),
                   UpdateTrust trust = ReleaseUpdateTrust());
  // Runs Shutdown() when it has not run yet.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Builds MainWindow, runs its created sequence and shows it. Nothing is shown when the created
  // sequence already ended the program (a completed update).
  void Start();
  // Runs the message loop unless the program has already been ended; the exit code.
  int Exec();
  // The exit routine: late calls from workers return at once, every worker is asked to stop and
  // waited for (at most kShutdownWaitMs in all), process-wide objects are released.
  void Shutdown();
  static constexpr int kShutdownWaitMs = 2000;

  Win32Runtime& Runtime();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quorvel::win
