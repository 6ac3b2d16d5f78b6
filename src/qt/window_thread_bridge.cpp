/*
 * Hands calls queued by worker threads to the window's thread. The constructor picks the wake-up:
 * an eventfd watched by a socket notifier, or a polling timer when no eventfd is made. Wake may
 * run on any thread and bumps the eventfd; TakeWake, on the window's thread, drains it and runs
 * the queue. Before each queued call, the registered windows stop repainting for a short hold.
 * AddRoot also mirrors each named line edit's text through MirrorLine and keeps it current.
 */
#include "qt/window_thread_bridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "qt/qt_text.h"

namespace quorvel {

WindowThreadBridge::WindowThreadBridge(Wakeup wakeup)
    : CallQueue([this] { Wake(); }),
      wakeFd_(wakeup == Wakeup::EventFile ? ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1) {
  if (wakeFd_ >= 0) {
    wake_ = new QSocketNotifier(static_cast<qintptr>(wakeFd_), QSocketNotifier::Read, this);
    connect(wake_, &QSocketNotifier::activated, this, &WindowThreadBridge::TakeWake);
  } else {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] { RunQueued(); });
    poll->start(kPollMs);
  }
  SetBeforeEachCall([this] { HoldRepaints(); });
}

WindowThreadBridge::~WindowThreadBridge() {
  // This comes before the notifier is deleted and the descriptor that Wake writes to is closed.
  BeginShutdown();
  delete wake_;
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void WindowThreadBridge::Wake() {
  if (wakeFd_ < 0) return;  // the poll finds the work
  const std::uint64_t one = 1;
  // The counter cannot overflow in practice; a failed write would only mean an earlier wake-up
  // is still pending, which runs the queue too.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void WindowThreadBridge::TakeWake() {
  std::uint64_t count = 0;
  // The read resets the eventfd counter to zero, so many wake-ups collapse into one run. Without
  // it, the descriptor would stay readable and the notifier would keep firing.
  [[maybe_unused]] const ssize_t taken = ::read(wakeFd_, &count, sizeof count);
  RunQueued();
}

void WindowThreadBridge::AddRoot(Form form, QWidget* root) {
  roots_[form] = root;
  for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
    // Edits whose object name has no id in this form are not mirrored.
    const std::optional<ControlId> id = ControlNamed(form, edit->objectName().toStdString());
    if (!id) continue;
    MirrorLine(*id, FromQString(edit->text()));
    connect(edit, &QLineEdit::textChanged, this,
            [this, id = *id](const QString& text) { MirrorLine(id, FromQString(text)); });
  }
}

void WindowThreadBridge::RemoveRoot(Form form) {
  roots_.erase(form);
  ForgetLines(form);
}

void WindowThreadBridge::HoldRepaints() {
  // Calls made during a hold share the one timer already armed, so each window repaints once per
  // hold.
  if (repaintsHeld_) return;
  repaintsHeld_ = true;
  for (const auto& [form, root] : roots_) {
    if (!root.isNull()) root->setUpdatesEnabled(false);
  }
  QTimer::singleShot(kRepaintHoldMs, this, [this] {
    repaintsHeld_ = false;
    for (const auto& [form, root] : roots_) {
      if (!root.isNull()) root->setUpdatesEnabled(true);  // one repaint of everything changed
    }
  });
}

}  // namespace quorvel
