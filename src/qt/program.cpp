#include "qt/program.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "qt/main_window_form.h"
#include "qt/qt_runtime.h"

namespace quorvel {

struct Program::Parts {
  QtRuntime runtime;
  AppState state;
  std::unique_ptr<MainWindow> logic;
  std::unique_ptr<MainWindowForm> window;
};

Program::Program() : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.logic = std::make_unique<MainWindow>(p.runtime, p.state, MainWindowHooks{});
}

Program::~Program() = default;

void Program::Start() {
  Parts& p = *parts_;
  p.window = std::make_unique<MainWindowForm>(p.runtime, *p.logic);
  p.logic->OnCreated();
  p.window->show();
}

void Program::Shutdown() { parts_->runtime.BeginShutdown(); }

QtRuntime& Program::Runtime() { return parts_->runtime; }
MainWindowForm& Program::Window() { return *parts_->window; }

}  // namespace quorvel
