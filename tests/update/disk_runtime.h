#pragma once
// The in-memory run time with the window shells' real files (PlatformRuntime) in a temporary run
// directory and real program starts, for the update's completion, which replaces and starts an
// executable.
#include <unistd.h>

#include <chrono>
#include <condition_variable>

#include "app/platform_runtime.h"
#include "platform/process.h"
#include "support/fake_runtime.h"

namespace quorvel::test {

class DiskRuntime : public PlatformRuntime<FakeRuntime> {
 public:
  DiskRuntime() {
    char pattern[] = "/tmp/quorvel-update-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
  }
  ~DiskRuntime() override {
    WaitPrograms();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::filesystem::path& Dir() const { return dir_; }

  platform::ProgramStart RunProgram(const std::filesystem::path& program,
                                    std::chrono::milliseconds patience) override {
    FakeRuntime::RunProgram(program, patience);
    const platform::WatchedProgram watched = platform::StartProgramWatched(program, patience);
    std::lock_guard lock(diskMutex_);
    if (watched.outcome == platform::ProgramStart::Running) children_.push_back(*watched.program);
    return watched.outcome;
  }
  void EndProcess(int code) override {
    FakeRuntime::EndProcess(code);
    {
      std::lock_guard lock(diskMutex_);
      ended_ = true;
    }
    outcome_.notify_all();
  }
  std::filesystem::path RunDirectory() override { return dir_; }
  std::filesystem::path ExecutableName() override { return "quorvel"; }

  // What the window's close does in the tests: record it and wake the waiting test.
  void Close() {
    {
      std::lock_guard lock(diskMutex_);
      ++closed_;
    }
    outcome_.notify_all();
  }
  int Closed() {
    std::lock_guard lock(diskMutex_);
    return closed_;
  }
  // Until the completion has either ended the program or closed the window.
  bool WaitForOutcome() {
    std::unique_lock lock(diskMutex_);
    return outcome_.wait_for(lock, std::chrono::seconds(60), [&] { return closed_ > 0 || ended_; });
  }
  // Exit codes of the programs started, in order.
  std::vector<int> WaitPrograms() {
    std::vector<platform::StartedProgram> children;
    {
      std::lock_guard lock(diskMutex_);
      children.swap(children_);
    }
    std::vector<int> codes;
    for (const platform::StartedProgram& child : children) {
      codes.push_back(platform::WaitForProgram(child));
    }
    return codes;
  }

 private:
  std::filesystem::path dir_;
  std::mutex diskMutex_;
  std::condition_variable outcome_;
  std::vector<platform::StartedProgram> children_;
  int closed_ = 0;
  bool ended_ = false;
};

}  // namespace quorvel::test
