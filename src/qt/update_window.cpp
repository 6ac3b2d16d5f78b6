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

#include "qt/qt_runtime.h"
#include "qt/qt_text.h"

namespace quorvel {
namespace {

// The outer 430 x 140 of a fixed dialog frame with a title bar leaves this client area (the same
// frame sizes as MainWindow's).
constexpr int kClientWidth = 424;
constexpr int kClientHeight = 112;
constexpr int kTimerPeriod = 1000;

QString Name(UpdateCtl id) { return ObjectName(id); }

// Labels draw on a transparent background, so the "transparent" ones need nothing more.
QLabel* Label(QWidget* parent, UpdateCtl id, int x, int y, int w, int h, const char* utf8) {
  auto* label = PlaceControl<QLabel>(parent, id, x, y, w, h);
  label->setText(QString::fromUtf8(utf8));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(true);
  return label;
}

QTimer* Timer(QObject* parent, UpdateCtl id) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(Name(id));
  timer->start(kTimerPeriod);  // running from the moment the window exists
  return timer;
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

void ShowUpdateWindowModal(QtRuntime& runtime, UpdateWindowLogic& logic) {
  QDialog dialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint);
  dialog.setObjectName(u"UpdateWindow"_qs);
  dialog.setWindowTitle(u"发现新版本"_qs);
  dialog.setFixedSize(kClientWidth, kClientHeight);
  dialog.move(50, 50);

  Label(&dialog, UpdateCtl::Headline, 8, 0, 256, 32, "");
  Label(&dialog, UpdateCtl::FileSizeCaption, 24, 80, 48, 32, "软件大小");
  Label(&dialog, UpdateCtl::FileSize, 80, 80, 56, 32, "0KB");
  auto* frame = PlaceControl<QGroupBox>(&dialog, UpdateCtl::Frame, 8, 33, 416, 95);
  auto* bar = PlaceControl<QProgressBar>(frame, UpdateCtl::ProgressBar, 8, 15, 400, 16);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  auto* figures = PlaceControl<QGroupBox>(frame, UpdateCtl::FiguresFrame, 8, 39, 400, 48);
  Label(figures, UpdateCtl::ReceivedCaption, 136, 8, 48, 32, "已下载");
  Label(figures, UpdateCtl::Received, 189, 8, 48, 33, "1");
  Label(figures, UpdateCtl::SpeedCaption, 248, 8, 48, 32, "当前速度");
  Label(figures, UpdateCtl::Speed, 303, 7, 56, 34, "1");

  QObject::connect(Timer(frame, UpdateCtl::ProgressTimer), &QTimer::timeout, &dialog,
                   [&logic] { logic.OnProgressTimer(); });
  QObject::connect(Timer(&dialog, UpdateCtl::FiguresTimer), &QTimer::timeout, &dialog,
                   [&logic] { logic.OnFiguresTimer(); });
  QObject::connect(Timer(&dialog, UpdateCtl::FirstFiguresTimer), &QTimer::timeout, &dialog,
                   [&logic] { logic.OnFirstFiguresTimer(); });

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
