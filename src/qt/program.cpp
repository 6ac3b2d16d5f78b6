#include "qt/program.h"

#include <QApplication>
#include <QIcon>

#include "app/app_state.h"
#include "app/main_window.h"
#include "push/link_push.h"
#include "qt/main_window_form.h"
#include "qt/qt_runtime.h"
#include "qt/update_window.h"
#include "update/update_service.h"

namespace quorvel {

struct Program::Parts {
  QtRuntime runtime;
  AppState state;
  std::unique_ptr<UpdateService> update;
  std::unique_ptr<LinkPush> push;
  std::unique_ptr<MainWindow> logic;
  std::unique_ptr<MainWindowForm> window;
};

Program::Program() : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  // Global initialisation: the download object and its task record.
  p.update = std::make_unique<UpdateService>(p.runtime, p.state);
  p.runtime.SetUpdateWindowHandler([&p] { ShowUpdateWindowDialog(p.runtime, p.update->Window()); });
  p.push = std::make_unique<LinkPush>(p.runtime, p.state);
  p.logic = std::make_unique<MainWindow>(
      p.runtime, p.state,
      MainWindowHooks{.usageHit = [] { UpdateService::SendUsageHit(); },
                      .updateCheck = [&p] { p.update->CheckForUpdate(); },
                      .startRun = [&p] { p.push->Start(); }});
}

Program::~Program() = default;

void Program::Start(const std::function<void(QWidget*)>& beforeShow) {
  Parts& p = *parts_;
  QIcon icon(u":/icons/quorvel.svg"_qs);  // for every window: MainWindow and UpdateWindow
  icon.addFile(u":/icons/quorvel-256.png"_qs);
  QApplication::setWindowIcon(icon);
  p.window = std::make_unique<MainWindowForm>(p.runtime, *p.logic);
  p.logic->OnCreated();
  if (beforeShow) beforeShow(p.window.get());
  p.window->show();
}

void Program::Shutdown() {
  // Workers first stop reaching the window; only then the download object goes, since a running
  // task's last events would otherwise wait on this very thread.
  parts_->runtime.BeginShutdown();
  parts_->update.reset();
}

QtRuntime& Program::Runtime() { return parts_->runtime; }
MainWindowForm& Program::Window() { return *parts_->window; }

}  // namespace quorvel
