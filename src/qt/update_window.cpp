#include "qt/update_window.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QPlatformSurfaceEvent>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>

#include "app/update_form.h"
#include "qt/qt_runtime.h"
#include "qt/qt_text.h"

namespace quorvel {
namespace {

// The outer size of a fixed dialog frame with a title bar leaves this client area (the same frame
// sizes as MainWindow's).
constexpr int kClientWidth = kUpdateWindowOuter.width - 6;
constexpr int kClientHeight = kUpdateWindowOuter.height - 28;

// Labels draw on a transparent background, so the "transparent" ones need nothing more.
QWidget* Make(QWidget* parent, const UpdateControlDescription& c) {
  const ControlPlace& p = c.place;
  switch (c.kind) {
    case ControlKind::Frame:
      return PlaceControl<QGroupBox>(parent, c.role, p.x, p.y, p.width, p.height);
    case ControlKind::ProgressBar: {
      auto* bar = PlaceControl<QProgressBar>(parent, c.role, p.x, p.y, p.width, p.height);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      return bar;
    }
    default: {
      auto* label = PlaceControl<QLabel>(parent, c.role, p.x, p.y, p.width, p.height);
      label->setText(Utf8(c.caption));
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      label->setWordWrap(true);
      return label;
    }
  }
}

// The dialog's native window can be destroyed under it by something other than a close (the
// window system, another part of the program). The dialog would then count as hidden, so neither
// its reject() nor its own modal loop would notice, and it would go on unseen and finish the
// update. That is a close too: `gone` is told, after the window system is done with it.
class NativeWindowWatch : public QObject {
 public:
  NativeWindowWatch(QDialog* dialog, std::function<void()> gone)
      : QObject(dialog), gone_(std::move(gone)) {
    dialog->winId();  // the native window exists from now on
    if (QWindow* window = dialog->windowHandle()) window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
      QMetaObject::invokeMethod(this, gone_, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> gone_;
};

}  // namespace

std::unique_ptr<QDialog> MakeUpdateForm() {
  auto dialog = std::make_unique<QDialog>(
      nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
  dialog->setObjectName(u"UpdateWindow"_qs);
  dialog->setWindowTitle(Utf8(kUpdateWindowTitle));
  dialog->setFixedSize(kClientWidth, kClientHeight);
  dialog->move(kUpdateWindowOuter.x, kUpdateWindowOuter.y);
  // The controls nested in their frames.
  std::map<UpdateCtl, QWidget*> made;
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.kind != ControlKind::Timer)
      made[c.role] = Make(c.parent ? made.at(*c.parent) : dialog.get(), c);
  }
  return dialog;
}

void ShowUpdateWindowModal(QtRuntime& runtime, UpdateWindowLogic& logic) {
  const std::unique_ptr<QDialog> made = MakeUpdateForm();
  QDialog& dialog = *made;
  // The timers, running from the moment the window exists.
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.kind != ControlKind::Timer) continue;
    auto* timer = new QTimer(&dialog);
    timer->setObjectName(ObjectName(c.role));
    QObject::connect(timer, &QTimer::timeout, &dialog,
                     [&logic, role = c.role] { logic.OnTimer(role); });
    timer->start(kUpdateTimerPeriod);
  }

  // The dialog's own loop, so that the end of its native window ends it as its close does. The
  // program's end (QCoreApplication::exit) ends it too.
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  new NativeWindowWatch(&dialog, [&loop] { loop.quit(); });  // owned by the dialog
  runtime.RegisterForm(Form::Update, &dialog);
  // The close comes from the download's thread: it is posted to the dialog, and the logic holds
  // it back once the dialog is gone.
  QDialog* const target = &dialog;
  logic.SetCloseWindow([target] {
    QMetaObject::invokeMethod(
        target, [target] { target->reject(); }, Qt::QueuedConnection);
  });
  logic.OnCreated();
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  loop.exec(QEventLoop::DialogExec);
  dialog.hide();
  logic.SetCloseWindow(nullptr);
  // Closed by the user, the failure or the program's end: a download still running stops, and
  // nothing is replaced or started afterwards.
  logic.OnWindowClosed();
  runtime.UnregisterForm(Form::Update);
}

}  // namespace quorvel
