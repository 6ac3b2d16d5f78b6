#pragma once
// Turns the ways a run is ended from outside into a RunStop request: SIGINT and SIGTERM on POSIX
// systems; Ctrl-C, Ctrl-Break and closing the console on Windows. The handler itself only notes
// the signal (the stop's lock-free cause, and a byte down a pipe); a watching thread of this
// object's then makes the request, which ends the waits. A second
// signal ends the program at once. One object at a time, for the program's main run.
#include <memory>

#include "cli/run_stop.h"

namespace quorvel::cli {

class StopSignals {
 public:
  explicit StopSignals(RunStop& stop);
  ~StopSignals();  // puts the previous handlers back and joins its thread
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::cli
