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

WindowThreadBridge::WindowThreadBridge()
    : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      wake_(new QSocketNotifier(static_cast<qintptr>(wakeFd_), QSocketNotifier::Read, this)) {
  connect(wake_, &QSocketNotifier::activated, this, &WindowThreadBridge::RunQueued);
}

WindowThreadBridge::~WindowThreadBridge() {
  BeginShutdown();
  delete wake_;
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void WindowThreadBridge::Enqueue(std::function<void()> work) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(work));
  }
  const std::uint64_t one = 1;
  // The counter cannot overflow in practice; a failed write would only mean an earlier wake-up
  // is still pending, which runs this work too.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void WindowThreadBridge::RunQueued() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(wakeFd_, &count, sizeof count);
  // One at a time, the lock released while each runs: a call may open a modal loop, in which the
  // following ones are carried out.
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

void WindowThreadBridge::AddRoot(Form form, QWidget* root) {
  roots_[form] = root;
  for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
    const std::pair key{form, edit->objectName()};
    {
      std::lock_guard lock(lineTextsMutex_);
      lineTexts_[key] = FromQString(edit->text());
    }
    connect(edit, &QLineEdit::textChanged, this, [this, key](const QString& text) {
      std::lock_guard lock(lineTextsMutex_);
      lineTexts_[key] = FromQString(text);
    });
  }
}

void WindowThreadBridge::RemoveRoot(Form form) {
  roots_.erase(form);
  std::lock_guard lock(lineTextsMutex_);
  std::erase_if(lineTexts_, [form](const auto& entry) { return entry.first.first == form; });
}

std::optional<Text> WindowThreadBridge::MirroredLineText(Form form, const QString& name) {
  if (OnWindowThreadNow() || writesStopped_ || pendingWrites_ > 0) return std::nullopt;
  std::lock_guard lock(lineTextsMutex_);
  const auto it = lineTexts_.find({form, name});
  if (it == lineTexts_.end()) return std::nullopt;
  return it->second;
}

void WindowThreadBridge::SetMirroredLineText(Form form, const QString& name, const Text& text) {
  std::lock_guard lock(lineTextsMutex_);
  const auto it = lineTexts_.find({form, name});
  if (it != lineTexts_.end()) it->second = text;
}

void WindowThreadBridge::BeginShutdown() {
  std::lock_guard lock(callsMutex_);
  shuttingDown_ = true;
  writesStopped_ = true;
  for (const auto& call : pending_) {
    std::lock_guard callLock(call->mutex);
    if (!call->running) call->cancelled = true;
    call->cv.notify_all();
  }
}

std::size_t WindowThreadBridge::WaitingCalls() {
  std::lock_guard lock(callsMutex_);
  return pending_.size();
}

void WindowThreadBridge::Dispatch(const std::shared_ptr<PendingCall>& call,
                                  std::function<void()> work) {
  {
    std::lock_guard lock(callsMutex_);
    if (shuttingDown_) return;
    pending_.insert(call);
  }
  Enqueue([this, call, work = std::move(work)] {
    {
      std::lock_guard lock(call->mutex);
      if (call->cancelled) return;
      call->running = true;
    }
    // Not under the lock: the work may open a modal loop that runs further calls.
    HoldRepaints();
    work();
    std::lock_guard lock(call->mutex);
    call->done = true;
    call->cv.notify_all();
  });
  {
    std::unique_lock lock(call->mutex);
    call->cv.wait(lock, [&] { return call->done || call->cancelled; });
  }
  std::lock_guard lock(callsMutex_);
  pending_.erase(call);
}

void WindowThreadBridge::Post(std::function<void()> write) {
  if (writesStopped_) return;
  ++pendingWrites_;
  Enqueue([this, write = std::move(write)] {
    if (!writesStopped_) {
      HoldRepaints();
      write();
    }
    --pendingWrites_;
  });
}

void WindowThreadBridge::HoldRepaints() {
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
