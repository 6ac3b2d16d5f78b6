#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "cli/stop_signals.h"

namespace quorvel::cli {
namespace {

// Shared with the handler, which may only use async-signal-safe calls.
int gWriteEnd = -1;
volatile sig_atomic_t gSignalled = 0;
std::atomic<RunStop*> gStop{nullptr};

extern "C" void OnStopSignal(int signal) {
  if (gSignalled != 0) _exit(128 + signal);  // asked twice: the user wants out now
  gSignalled = 1;
  // Seen by the next request at once, whenever the watching thread gets its turn.
  if (RunStop* stop = gStop.load(); stop != nullptr) {
    stop->NoteFromSignalHandler(signal == SIGINT ? StopCause::Interrupt : StopCause::Terminate);
  }
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  (void)!write(gWriteEnd, &byte, 1);
  errno = saved;
}

constexpr int kSignals[] = {SIGINT, SIGTERM};

}  // namespace

struct StopSignals::State {
  int pipe[2] = {-1, -1};
  struct sigaction previous[2] = {};
  std::jthread watcher;
};

StopSignals::StopSignals(RunStop& stop) : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (::pipe(s.pipe) != 0) return;  // no pipe: the signals keep their default action
  for (const int fd : s.pipe) (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
  (void)fcntl(s.pipe[1], F_SETFL, O_NONBLOCK);  // the handler never blocks
  gWriteEnd = s.pipe[1];
  gSignalled = 0;
  gStop = &stop;
  s.watcher = std::jthread([&stop, readEnd = s.pipe[0]] {
    for (;;) {
      unsigned char byte = 0;
      const ssize_t got = read(readEnd, &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got != 1 || byte == 0) return;  // 0: the destructor's word to end
      stop.Request(byte == SIGINT ? StopCause::Interrupt : StopCause::Terminate);
    }
  });
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &s.previous[i]);
}

StopSignals::~StopSignals() {
  State& s = *state_;
  if (s.pipe[0] < 0) return;
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &s.previous[i], nullptr);
  const unsigned char end = 0;
  while (write(s.pipe[1], &end, 1) < 0 && errno == EINTR) {
  }
  s.watcher = {};  // joins
  gWriteEnd = -1;
  gStop = nullptr;
  for (const int fd : s.pipe) close(fd);
}

}  // namespace quorvel::cli
