#pragma once
// A thread with an owner. The owner's Worker asks the routine to stop (its stop token) and joins
// it when it goes, so no routine outlives the objects it works on. Routines reach their own stop
// token through ThisWorkerStopToken() too, so that a sleep or a request deep inside can end early.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quorvel {

class Worker {
 public:
  Worker() = default;
  // Starts `routine` on a new thread at once.
  explicit Worker(std::function<void(std::stop_token)> routine);
  // Asks the routine to stop and waits for it.
  ~Worker();
  Worker(Worker&& other) noexcept = default;
  // Stops and joins the routine this worker held before.
  Worker& operator=(Worker&& other) noexcept;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void RequestStop();
  // Waits until the routine has returned, at most `timeout`; true when it has (or none ran).
  bool WaitFor(std::chrono::milliseconds timeout);
  // Asks the routine to stop and joins it.
  void Stop();

 private:
  struct Done {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
  };
  std::shared_ptr<Done> done_;
  std::jthread thread_;
};

// The stop token of the Worker running on the calling thread; a token that never stops on any
// other thread.
std::stop_token ThisWorkerStopToken();

}  // namespace quorvel
