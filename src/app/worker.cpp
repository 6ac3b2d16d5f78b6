#include "app/worker.h"

namespace quorvel {
namespace {

// A plain pointer to the running routine's token: a thread_local with a destructor (a
// std::stop_token) is destroyed at thread exit after MinGW's thread-local storage may already be
// gone, which corrupts the heap on Windows.
thread_local const std::stop_token* currentStopToken = nullptr;

}  // namespace

Worker::Worker(std::function<void(std::stop_token)> routine)
    : done_(std::make_shared<Done>()),
      thread_([done = done_, routine = std::move(routine)](const std::stop_token& stop) {
        currentStopToken = &stop;
        routine(stop);
        currentStopToken = nullptr;
        std::lock_guard lock(done->mutex);
        done->finished = true;
        done->changed.notify_all();
      }) {}

Worker::~Worker() { Stop(); }

Worker& Worker::operator=(Worker&& other) noexcept {
  if (this != &other) {
    Stop();
    done_ = std::move(other.done_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void Worker::RequestStop() { thread_.request_stop(); }

bool Worker::WaitFor(std::chrono::milliseconds timeout) {
  if (done_ == nullptr) return true;
  std::unique_lock lock(done_->mutex);
  return done_->changed.wait_for(lock, timeout, [&] { return done_->finished; });
}

void Worker::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

std::stop_token ThisWorkerStopToken() {
  return currentStopToken != nullptr ? *currentStopToken : std::stop_token();
}

}  // namespace quorvel
