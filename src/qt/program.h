#pragma once
// The whole program as one object: global initialisation in the constructor, the exit routine in
// Shutdown(). main() and the GUI tests both start the program through it.
#include <functional>
#include <memory>

#include "app/build_info.h"
#include "update/update_trust.h"

class QWidget;

namespace quorvel {

class Program {
 public:
  // `trust` is what authenticates an update: main() leaves it at the release build's key; tests
  // give a key of their own (and the certificate of their https server).
  explicit Program(ServiceAddresses services = DefaultServiceAddresses(),
                   UpdateTrust trust = ReleaseUpdateTrust());
  // Runs Shutdown() when it has not run yet.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Builds MainWindow, runs its created sequence and shows it. `beforeShow` sees the window
  // between the two (the start-up benchmark hooks its first paint there). Nothing is shown when
  // the created sequence already ended the program (a completed update).
  void Start(const std::function<void(QWidget*)>& beforeShow = {});
  // Runs the event loop unless the program has already been ended; the exit code.
  int Exec();
  // The exit routine: late calls from workers return at once, every worker is asked to stop and
  // waited for (at most kShutdownWaitMs in all), process-wide objects are released.
  void Shutdown();
  static constexpr int kShutdownWaitMs = 2000;

  class QtRuntime& Runtime();
  class MainWindowForm& Window();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quorvel
