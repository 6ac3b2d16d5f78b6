#pragma once
// A shell's whole program: its run time, its main window and the shared assembly, made and ended
// in that order. The shell gives the rest as functions found beside its types:
//   NewUpdateWindow(runtime, event)               the update window (a ModalWindow), not shown yet
//   NewMainWindow(runtime, logic, publisherSite)  the main window, not shown yet
//   ShowWindow(window)
//   RunEventLoopOf(runtime)                       until the program ends; the exit code
#include <functional>
#include <memory>

#include "shell/program_assembly.h"

namespace quorvel {

template <class RuntimeType, class WindowType>
class WindowProgram final : private Shell {
 public:
  explicit WindowProgram(ServiceAddresses services = DefaultServiceAddresses(),
                         UpdateTrust trust = ReleaseUpdateTrust())
      : assembly_(*this, std::move(services), std::move(trust)) {}
  ~WindowProgram() override { assembly_.Shutdown(); }
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  // ProgramAssembly::Start; `beforeShow` sees the window between its created sequence and its
  // showing (the start-up benchmark hooks its first paint there).
  void Start(std::function<void(WindowType&)> beforeShow = {}) {
    beforeShow_ = std::move(beforeShow);
    assembly_.Start();
  }
  int Exec() { return assembly_.Exec(); }
  void Shutdown() { assembly_.Shutdown(); }

  RuntimeType& Runtime() override { return runtime_; }
  WindowType& Window() { return *window_; }

 private:
  std::unique_ptr<ModalWindow> MakeUpdateWindow(std::function<void(UpdateCtl)> event) override {
    return NewUpdateWindow(runtime_, std::move(event));
  }
  void MakeMainWindow(MainWindowLogic& logic, const Text& publisherSite) override {
    window_ = NewMainWindow(runtime_, logic, publisherSite);
  }
  void ShowMainWindow() override {
    if (beforeShow_) beforeShow_(*window_);
    ShowWindow(*window_);
  }
  void DropMainWindow() override { window_.reset(); }
  int RunEventLoop() override { return RunEventLoopOf(runtime_); }

  RuntimeType runtime_;
  std::unique_ptr<WindowType> window_;
  std::function<void(WindowType&)> beforeShow_;
  ProgramAssembly assembly_;  // last: it ends before the window and the run time go
};

}  // namespace quorvel
