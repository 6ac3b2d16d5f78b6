#include "qt/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QPluginLoader>
#include <chrono>
#include <utility>

#include "app/app_state.h"
#include "app/main_window_logic.h"
#include "app/program_exit.h"
#include "platform/process.h"
#include "push/link_push.h"
#include "qt/main_window_form.h"
#include "qt/qt_runtime.h"
#include "qt/update_window.h"
#include "update/update_service.h"

namespace quorvel {
namespace {

// Whether an icon engine plugin for SVG is installed, told from the plugins' metadata alone (no
// plugin is loaded for it). Without one, QIcon would try every image format plugin on the SVG,
// loading each and libjpeg with it, a fifth of a megabyte at start for nothing.
bool SvgIconEngineInstalled() {
  for (const QString& dir : QCoreApplication::libraryPaths()) {
    const QDir engines(dir + u"/iconengines"_qs);
    for (const QString& file : engines.entryList(QDir::Files)) {
      const QJsonObject meta =
          QPluginLoader(engines.filePath(file)).metaData().value(u"MetaData"_qs).toObject();
      if (meta.value(u"Keys"_qs).toArray().contains(u"svg"_qs)) return true;
    }
  }
  return false;
}

// The SVG where it can be drawn, and the PNG rendered from it, read by Qt's own PNG reader: a
// reader left to find the format asks every image plugin first.
QIcon ProgramIcon() {
  QIcon icon = SvgIconEngineInstalled() ? QIcon(u":/icons/quorvel.svg"_qs) : QIcon();
  QImageReader png(u":/icons/quorvel-256.png"_qs, "png");
  png.setAutoDetectImageFormat(false);
  icon.addPixmap(QPixmap::fromImage(png.read()));
  return icon;
}

}  // namespace

// Members go in reverse order: the window first, the run time last.
struct Program::Parts {
  QtRuntime runtime;
  AppState state;
  std::unique_ptr<UpdateService> update;
  std::unique_ptr<LinkPush> push;
  std::unique_ptr<MainWindowLogic> logic;
  std::unique_ptr<MainWindowForm> window;
  Text publisherSite;
  bool shutDown = false;
};

Program::Program(ServiceAddresses services, UpdateTrust trust) : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.publisherSite = services.publisherSite;
  // Global initialisation: the download object and its task record.
  p.update =
      std::make_unique<UpdateService>(p.runtime, p.state, std::move(services), std::move(trust));
  p.runtime.SetUpdateWindowHandler([&p] { ShowUpdateWindowDialog(p.runtime, p.update->Window()); });
  p.push = std::make_unique<LinkPush>(p.runtime, p.state);
  p.logic = std::make_unique<MainWindowLogic>(
      p.runtime, p.state,
      MainWindowHooks{
          .usageHit = [&p](std::stop_token stop) { p.update->SendUsageHit(std::move(stop)); },
          .updateCheck = [&p] { p.update->CheckForUpdate(); },
          .startRun = [&p] { p.push->Start(); }});
}

Program::~Program() { Shutdown(); }

void Program::Start(const std::function<void(QWidget*)>& beforeShow) {
  Parts& p = *parts_;
  QApplication::setWindowIcon(ProgramIcon());  // for every window: MainWindow and UpdateWindow
  p.window = std::make_unique<MainWindowForm>(p.runtime, *p.logic, p.publisherSite);
  // An update that started this program waits to hear that it runs before it lets the old one go.
  // Said once the window exists: the created sequence may block on the update check for longer
  // than that wait, and may itself end this program with an update of its own.
  platform::ReportRunning();
  p.logic->OnCreated();
  if (p.runtime.ExitRequested()) return;
  if (beforeShow) beforeShow(p.window.get());
  p.window->show();
}

int Program::Exec() {
  if (parts_->runtime.ExitRequested()) return parts_->runtime.ExitCode();
  return QApplication::exec();
}

void Program::Shutdown() {
  Parts& p = *parts_;
  if (p.shutDown) return;
  p.shutDown = true;
  // Workers first stop reaching the window, then all are asked to stop and waited for.
  p.runtime.BeginShutdown();
  StopWorkers(*p.push, *p.logic, *p.update, std::chrono::milliseconds(kShutdownWaitMs));
  // Releasing the parts joins their threads, which have ended by now.
  p.window.reset();
  p.logic.reset();
  p.push.reset();
  p.update.reset();
}

QtRuntime& Program::Runtime() { return parts_->runtime; }
MainWindowForm& Program::Window() { return *parts_->window; }

}  // namespace quorvel
