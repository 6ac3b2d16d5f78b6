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
  PlaceWindow(dialog.get(), kUpdateWindow);
  // The controls nested in their frames.
  std::map<UpdateCtl, QWidget*> made;
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.kind != ControlKind::Timer)
      made[c.role] = Make(c.parent ? made.at(*c.parent) : dialog.get(), c);
  }
  return dialog;
}

namespace {

class UpdateDialog final : public ModalWindow {
 public:
  UpdateDialog(QtRuntime& runtime, const std::function<void(UpdateCtl)>& event)
      : runtime_(runtime), dialog_(MakeUpdateForm()) {
    for (const UpdateControlDescription& c : UpdateFormControls()) {
      if (c.kind != ControlKind::Timer) continue;
      auto* timer = new QTimer(dialog_.get());
      timer->setObjectName(ObjectName(c.role));
      if (c.event != UpdateEvent::None) {
        QObject::connect(timer, &QTimer::timeout, dialog_.get(),
                         [event, role = c.role] { event(role); });
      }
    }
    // The dialog's own loop, so that the end of its native window ends it as its close does. The
    // program's end (QCoreApplication::exit) ends it too.
    QObject::connect(dialog_.get(), &QDialog::finished, &loop_, &QEventLoop::quit);
    new NativeWindowWatch(dialog_.get(), [this] { loop_.quit(); });  // owned by the dialog
    runtime_.RegisterForm(Form::Update, dialog_.get());
  }
  ~UpdateDialog() override { runtime_.UnregisterForm(Form::Update); }
  UpdateDialog(const UpdateDialog&) = delete;
  UpdateDialog& operator=(const UpdateDialog&) = delete;

  void RunModal() override {
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->show();
    loop_.exec(QEventLoop::DialogExec);
    dialog_->hide();
  }
  void Close() override { dialog_->reject(); }

 private:
  QtRuntime& runtime_;
  const std::unique_ptr<QDialog> dialog_;
  QEventLoop loop_;
};

}  // namespace

std::unique_ptr<ModalWindow> NewUpdateWindow(QtRuntime& runtime,
                                             std::function<void(UpdateCtl)> event) {
  return std::make_unique<UpdateDialog>(runtime, event);
}

}  // namespace quorvel
