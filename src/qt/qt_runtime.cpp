#include "qt/qt_runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "build_config.h"
#include "net/http_reader.h"
#include "qt/display_box.h"
#include "qt/qt_text.h"
#include "qt/report_list.h"

namespace quorvel {
namespace {

// Multi-line edit boxes keep CR LF line breaks in the logic's texts; Qt documents use "\n".
QString ToDocument(const Text& text) { return ToQString(text).replace(u"\r\n"_qs, u"\n"_qs); }
Text FromDocument(QString text) { return FromQString(text.replace(u'\n', u"\r\n"_qs)); }

ReportList* AsList(QWidget* w) { return dynamic_cast<ReportList*>(w); }

}  // namespace

QtRuntime::QtRuntime() = default;
QtRuntime::~QtRuntime() = default;

void QtRuntime::RegisterForm(Form form, QWidget* root) {
  forms_[form] = root;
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

void QtRuntime::UnregisterForm(Form form) {
  forms_.erase(form);
  std::lock_guard lock(lineTextsMutex_);
  std::erase_if(lineTexts_, [form](const auto& entry) { return entry.first.first == form; });
}

std::optional<Text> QtRuntime::LineTextWithoutWaiting(ControlId id) {
  // Only when no queued write is still on its way: a caller must see its own writes.
  if (QThread::currentThread() == thread() || writesStopped_ || pendingWrites_ > 0) {
    return std::nullopt;
  }
  std::lock_guard lock(lineTextsMutex_);
  const auto it = lineTexts_.find({id.form, ObjectName(id)});
  if (it == lineTexts_.end()) return std::nullopt;
  return it->second;
}

void QtRuntime::SetUpdateWindowHandler(std::function<void()> showModal) {
  showUpdateWindow_ = std::move(showModal);
}

void QtRuntime::BeginShutdown() {
  std::lock_guard lock(callsMutex_);
  shuttingDown_ = true;
  writesStopped_ = true;
  for (const auto& call : pending_) {
    std::lock_guard callLock(call->mutex);
    if (!call->running) call->cancelled = true;
    call->cv.notify_all();
  }
}

void QtRuntime::Dispatch(const std::shared_ptr<PendingCall>& call, std::function<void()> work) {
  {
    std::lock_guard lock(callsMutex_);
    if (shuttingDown_) return;
    pending_.insert(call);
  }
  QMetaObject::invokeMethod(
      this,
      [this, call, work = std::move(work)] {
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
      },
      Qt::QueuedConnection);
  {
    std::unique_lock lock(call->mutex);
    call->cv.wait(lock, [&] { return call->done || call->cancelled; });
  }
  std::lock_guard lock(callsMutex_);
  pending_.erase(call);
}

void QtRuntime::Post(std::function<void()> write) {
  if (writesStopped_) return;
  ++pendingWrites_;
  QMetaObject::invokeMethod(
      this,
      [this, write = std::move(write)] {
        if (!writesStopped_) {
          HoldRepaints();
          write();
        }
        --pendingWrites_;
      },
      Qt::QueuedConnection);
}

void QtRuntime::HoldRepaints() {
  if (repaintsHeld_) return;
  repaintsHeld_ = true;
  for (const auto& [form, root] : forms_) {
    if (!root.isNull()) root->setUpdatesEnabled(false);
  }
  QTimer::singleShot(kRepaintHoldMs, this, [this] {
    repaintsHeld_ = false;
    for (const auto& [form, root] : forms_) {
      if (!root.isNull()) root->setUpdatesEnabled(true);  // one repaint of everything changed
    }
  });
}

QWidget* QtRuntime::Widget(ControlId id) const {
  const auto it = forms_.find(id.form);
  if (it == forms_.end() || it->second.isNull()) return nullptr;
  const QString name = ObjectName(id);
  if (it->second->objectName() == name) return it->second;
  return it->second->findChild<QWidget*>(name);
}

QTimer* QtRuntime::Timer(ControlId id) const {
  const auto it = forms_.find(id.form);
  if (it == forms_.end() || it->second.isNull()) return nullptr;
  return it->second->findChild<QTimer*>(ObjectName(id));
}

Text QtRuntime::GetText(ControlId id) {
  if (std::optional<Text> text = LineTextWithoutWaiting(id)) return *std::move(text);
  return OnWindowThread([&]() -> Text {
    QWidget* w = Widget(id);
    if (auto* display = dynamic_cast<DisplayBox*>(w)) return display->FullText();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return FromQString(line->text());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return FromDocument(edit->toPlainText());
    if (auto* label = qobject_cast<QLabel*>(w)) return FromDocument(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return FromQString(button->text());
    if (auto* box = qobject_cast<QGroupBox*>(w)) return FromQString(box->title());
    if (w != nullptr) return FromQString(w->windowTitle());
    return {};
  });
}

void QtRuntime::SetText(ControlId id, const Text& text) {
  WriteOnWindowThread([=, this] {
    QWidget* w = Widget(id);
    if (auto* display = dynamic_cast<DisplayBox*>(w)) {
      display->SetFullText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      line->setText(ToQString(text));
      line->setCursorPosition(0);  // show the start of a long address, as edit boxes do
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      edit->setPlainText(ToDocument(text));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      label->setText(ToDocument(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      button->setText(ToQString(text));
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      box->setTitle(ToQString(text));
    } else if (w != nullptr) {
      w->setWindowTitle(ToQString(text));
    }
  });
}

bool QtRuntime::IsVisible(ControlId id) {
  return OnWindowThread([&] {
    QWidget* w = Widget(id);
    return w != nullptr && !w->isHidden();
  });
}

void QtRuntime::SetVisible(ControlId id, bool visible) {
  WriteOnWindowThread([=, this] {
    if (QWidget* w = Widget(id)) w->setVisible(visible);
  });
}

void QtRuntime::SetEnabled(ControlId id, bool enabled) {
  WriteOnWindowThread([=, this] {
    if (QWidget* w = Widget(id)) w->setEnabled(enabled);
  });
}

void QtRuntime::BringToFront(ControlId id) {
  WriteOnWindowThread([=, this] {
    if (QWidget* w = Widget(id)) w->raise();
  });
}

int QtRuntime::Left(ControlId id) {
  return OnWindowThread([&] {
    QWidget* w = Widget(id);
    return w != nullptr ? w->x() : 0;
  });
}

void QtRuntime::SetLeft(ControlId id, int x) {
  WriteOnWindowThread([=, this] {
    if (QWidget* w = Widget(id)) w->move(x, w->y());
  });
}

int QtRuntime::WindowWidth(Form form) {
  return OnWindowThread([&] {
    const auto it = forms_.find(form);
    return it == forms_.end() || it->second.isNull() ? 0 : it->second->frameGeometry().width();
  });
}

void QtRuntime::SetTimerPeriod(ControlId timer, int milliseconds) {
  WriteOnWindowThread([=, this] {
    QTimer* t = Timer(timer);
    if (t == nullptr) return;
    if (milliseconds <= 0) {
      t->stop();
    } else {
      t->start(milliseconds);
    }
  });
}

int QtRuntime::TimerPeriod(ControlId timer) {
  return OnWindowThread([&] {
    QTimer* t = Timer(timer);
    return t != nullptr && t->isActive() ? t->interval() : 0;
  });
}

void QtRuntime::SetProgress(ControlId bar, int position) {
  WriteOnWindowThread([=, this] {
    if (auto* b = qobject_cast<QProgressBar*>(Widget(bar))) b->setValue(position);
  });
}

void QtRuntime::SetBarColor(ControlId bar, std::uint32_t rgb) {
  WriteOnWindowThread([=, this] {
    auto* b = qobject_cast<QProgressBar*>(Widget(bar));
    if (b == nullptr) return;
    QPalette palette = b->palette();
    palette.setColor(QPalette::Highlight, QColor::fromRgb(static_cast<QRgb>(rgb)));
    b->setPalette(palette);
  });
}

int QtRuntime::ListInsert(ControlId list) {
  return OnWindowThread([&] {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? rows->Rows().AppendRow() : -1;
  });
}

void QtRuntime::ListSetText(ControlId list, int item, int column, const Text& text) {
  WriteOnWindowThread([=, this] {
    if (ReportList* rows = AsList(Widget(list)))
      rows->Rows().SetText(item, column, ToQString(text));
  });
}

Text QtRuntime::ListGetText(ControlId list, int item, int column) {
  return OnWindowThread([&]() -> Text {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? FromQString(rows->Rows().Text(item, column)) : Text();
  });
}

int QtRuntime::ListCount(ControlId list) {
  return OnWindowThread([&] {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? rows->Rows().rowCount() : 0;
  });
}

void QtRuntime::ListClear(ControlId list) {
  WriteOnWindowThread([=, this] {
    if (ReportList* rows = AsList(Widget(list))) rows->Rows().Clear();
  });
}

int QtRuntime::ListSelection(ControlId list) {
  return OnWindowThread([&] {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? rows->SelectedRow() : -1;
  });
}

void QtRuntime::Append(ControlId edit, const Text& text) {
  WriteOnWindowThread([=, this] {
    QWidget* w = Widget(edit);
    if (auto* display = dynamic_cast<DisplayBox*>(w)) {
      display->AppendText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
      QTextCursor cursor = plain->textCursor();
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(ToDocument(text));
      plain->setTextCursor(cursor);
      plain->ensureCursorVisible();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      line->end(false);
      line->insert(ToQString(text));
    }
  });
}

void QtRuntime::MessageBox(const Text& text, int flags, const Text& caption) {
  OnWindowThread([&] {
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok);
    if ((flags & 0x70) == Dialogs::kInformationIcon) box.setIcon(QMessageBox::Information);
    if ((flags & 0x70) == 0x30) box.setIcon(QMessageBox::Warning);
    if ((flags & 0x70) == 0x10) box.setIcon(QMessageBox::Critical);
    box.exec();
  });
}

void QtRuntime::SetClipboard(const Text& text) {
  OnWindowThread([&] { QGuiApplication::clipboard()->setText(ToQString(text)); });
}

void QtRuntime::ShowUpdateWindow() {
  OnWindowThread([&] {
    if (showUpdateWindow_) showUpdateWindow_();
  });
}

void QtRuntime::StartThread(std::function<void()> routine) {
  std::thread(std::move(routine)).detach();
}

void QtRuntime::Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
}

void QtRuntime::WaitProcessingEvents(int milliseconds) {
  if (milliseconds <= 0) return;
  if (QThread::currentThread() != thread()) {
    Sleep(milliseconds);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

Bytes QtRuntime::ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool QtRuntime::WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  // A temporary file beside the target, flushed to disk and renamed over it: a crash or a full
  // disk leaves the old file or the new one, never a truncated one.
  std::string pattern =
      (path.has_parent_path() ? path.parent_path() / "" : std::filesystem::path()).string() + "." +
      path.filename().string() + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(pattern.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(pattern.c_str());
  return ok;
}

bool QtRuntime::DeleteFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::remove(path, ec);
}

bool QtRuntime::Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool QtRuntime::ReplaceFile(const std::filesystem::path& replacement,
                            const std::filesystem::path& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && ::chmod(replacement.c_str(), old.st_mode & 07777) != 0) {
    return false;
  }
  return ::rename(replacement.c_str(), target.c_str()) == 0;
}

bool QtRuntime::RunProgram(const std::filesystem::path& program) {
  return QProcess::startDetached(QString::fromStdString(program.string()), {});
}

void QtRuntime::EndProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

std::filesystem::path QtRuntime::RunDirectory() {
  return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
}

std::filesystem::path QtRuntime::ExecutableName() {
  return std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).filename();
}

std::array<Text, 11> QtRuntime::VersionTexts(const std::filesystem::path& file) {
  // The version is compiled in; only this program's own file carries it.
  std::array<Text, 11> texts{};
  if (file == ExecutableName()) texts[0] = QUORVEL_VERSION_TEXT;
  return texts;
}

Bytes QtRuntime::HttpRead(const std::string& url) { return HttpReadUrl(url); }

}  // namespace quorvel
