#pragma once
// The in-memory run time with real files in a temporary run directory and real program starts,
// for the update's completion, which replaces and starts an executable.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>

#include "support/fake_runtime.h"

extern char** environ;

namespace quorvel::test {

class DiskRuntime : public FakeRuntime {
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

  Bytes ReadFile(const std::filesystem::path& path) override {
    std::ifstream in(path, std::ios::binary);
    return in ? Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
              : Bytes();
  }
  bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) override {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
  }
  bool DeleteFile(const std::filesystem::path& path) override {
    std::error_code ec;
    return std::filesystem::remove(path, ec);
  }
  bool Exists(const std::filesystem::path& path) override {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  }
  bool ReplaceFile(const std::filesystem::path& replacement,
                   const std::filesystem::path& target) override {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 &&
        ::chmod(replacement.c_str(), old.st_mode & 07777) != 0) {
      return false;
    }
    return ::rename(replacement.c_str(), target.c_str()) == 0;
  }
  bool RunProgram(const std::filesystem::path& program) override {
    FakeRuntime::RunProgram(program);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    std::lock_guard lock(diskMutex_);
    children_.push_back(pid);
    return true;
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
    std::vector<pid_t> children;
    {
      std::lock_guard lock(diskMutex_);
      children.swap(children_);
    }
    std::vector<int> codes;
    for (const pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
  }

 private:
  std::filesystem::path dir_;
  std::mutex diskMutex_;
  std::condition_variable outcome_;
  std::vector<pid_t> children_;
  int closed_ = 0;
  bool ended_ = false;
};

}  // namespace quorvel::test
