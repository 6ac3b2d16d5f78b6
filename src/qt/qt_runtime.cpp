#include "qt/qt_runtime.h"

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
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "app/build_info.h"
#include "platform/files.h"
#include "platform/process.h"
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
  bridge_.AddRoot(form, root);
}

void QtRuntime::UnregisterForm(Form form) {
  forms_.erase(form);
  bridge_.RemoveRoot(form);
}

std::optional<Text> QtRuntime::LineTextWithoutWaiting(ControlId id) {
  return bridge_.MirroredLine(id);
}

void QtRuntime::SetUpdateWindowHandler(std::function<void()> showModal) {
  showUpdateWindow_ = std::move(showModal);
}

void QtRuntime::BeginShutdown() {
  bridge_.BeginShutdown();
  {
    std::lock_guard lock(sleepMutex_);
    sleepsEnded_ = true;
  }
  sleepEnded_.notify_all();
}

bool QtRuntime::ExitRequested() const {
  std::lock_guard lock(sleepMutex_);
  return exitRequested_;
}

int QtRuntime::ExitCode() const {
  std::lock_guard lock(sleepMutex_);
  return exitCode_;
}

void QtRuntime::RememberGiven(ControlId id, const Text& text, const QString& shown) {
  given_[{id.form, id.index}] = {text, shown};
}

Text QtRuntime::GivenOr(ControlId id, const QString& shown, bool document) const {
  const auto it = given_.find({id.form, id.index});
  if (it != given_.end() && it->second.second == shown) return it->second.first;
  return document ? FromDocument(shown) : FromQString(shown);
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
  return bridge_.OnWindowThread([&]() -> Text {
    QWidget* w = Widget(id);
    if (auto* display = dynamic_cast<DisplayBox*>(w)) return display->FullText();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return GivenOr(id, line->text(), false);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      return GivenOr(id, edit->toPlainText(), true);
    }
    if (auto* label = qobject_cast<QLabel*>(w)) return FromDocument(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return FromQString(button->text());
    if (auto* box = qobject_cast<QGroupBox*>(w)) return FromQString(box->title());
    if (w != nullptr) return FromQString(w->windowTitle());
    return {};
  });
}

void QtRuntime::SetText(ControlId id, const Text& text) {
  bridge_.Write([=, this] {
    QWidget* w = Widget(id);
    if (auto* display = dynamic_cast<DisplayBox*>(w)) {
      display->SetFullText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      line->setText(ToQString(text));
      line->setCursorPosition(0);  // show the start of a long address, as edit boxes do
      RememberGiven(id, text, line->text());
      bridge_.UpdateMirroredLine(id, text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      edit->setPlainText(ToDocument(text));
      RememberGiven(id, text, edit->toPlainText());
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
  return bridge_.OnWindowThread([&] {
    QWidget* w = Widget(id);
    return w != nullptr && !w->isHidden();
  });
}

void QtRuntime::SetVisible(ControlId id, bool visible) {
  bridge_.Write([=, this] {
    if (QWidget* w = Widget(id)) w->setVisible(visible);
  });
}

void QtRuntime::SetEnabled(ControlId id, bool enabled) {
  bridge_.Write([=, this] {
    if (QWidget* w = Widget(id)) w->setEnabled(enabled);
  });
}

void QtRuntime::BringToFront(ControlId id) {
  bridge_.Write([=, this] {
    if (QWidget* w = Widget(id)) w->raise();
  });
}

int QtRuntime::Left(ControlId id) {
  return bridge_.OnWindowThread([&] {
    QWidget* w = Widget(id);
    return w != nullptr ? w->x() : 0;
  });
}

void QtRuntime::SetLeft(ControlId id, int x) {
  bridge_.Write([=, this] {
    if (QWidget* w = Widget(id)) w->move(x, w->y());
  });
}

int QtRuntime::WindowWidth(Form form) {
  return bridge_.OnWindowThread([&] {
    const auto it = forms_.find(form);
    return it == forms_.end() || it->second.isNull() ? 0 : it->second->frameGeometry().width();
  });
}

void QtRuntime::SetTimerPeriod(ControlId timer, int milliseconds) {
  bridge_.Write([=, this] {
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
  return bridge_.OnWindowThread([&] {
    QTimer* t = Timer(timer);
    return t != nullptr && t->isActive() ? t->interval() : 0;
  });
}

void QtRuntime::SetProgress(ControlId bar, int position) {
  bridge_.Write([=, this] {
    if (auto* b = qobject_cast<QProgressBar*>(Widget(bar))) b->setValue(position);
  });
}

void QtRuntime::SetBarColor(ControlId bar, std::uint32_t rgb) {
  bridge_.Write([=, this] {
    auto* b = qobject_cast<QProgressBar*>(Widget(bar));
    if (b == nullptr) return;
    QPalette palette = b->palette();
    palette.setColor(QPalette::Highlight, QColor::fromRgb(static_cast<QRgb>(rgb)));
    b->setPalette(palette);
  });
}

int QtRuntime::ListInsert(ControlId list) {
  return bridge_.OnWindowThread([&] {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? rows->Rows().AppendRow() : -1;
  });
}

void QtRuntime::ListSetText(ControlId list, int item, int column, const Text& text) {
  bridge_.Write([=, this] {
    if (ReportList* rows = AsList(Widget(list)))
      rows->Rows().SetText(item, column, ToQString(text));
  });
}

Text QtRuntime::ListGetText(ControlId list, int item, int column) {
  return bridge_.OnWindowThread([&]() -> Text {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? FromQString(rows->Rows().Text(item, column)) : Text();
  });
}

int QtRuntime::ListCount(ControlId list) {
  return bridge_.OnWindowThread([&] {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? rows->Rows().rowCount() : 0;
  });
}

void QtRuntime::ListClear(ControlId list) {
  bridge_.Write([=, this] {
    if (ReportList* rows = AsList(Widget(list))) rows->Rows().Clear();
  });
}

int QtRuntime::ListSelection(ControlId list) {
  return bridge_.OnWindowThread([&] {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? rows->SelectedRow() : -1;
  });
}

void QtRuntime::Append(ControlId edit, const Text& text) {
  bridge_.Write([=, this] {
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

void QtRuntime::MessageBox(const Text& text, MessageIcon icon, const Text& caption) {
  bridge_.OnWindowThread([&] {
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok);
    switch (icon) {
      case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
      case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
      case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
      case MessageIcon::None:
        break;
    }
    box.exec();
  });
}

void QtRuntime::SetClipboard(const Text& text) {
  bridge_.OnWindowThread([&] { QGuiApplication::clipboard()->setText(ToQString(text)); });
}

void QtRuntime::ShowUpdateWindow() {
  bridge_.OnWindowThread([&] {
    if (showUpdateWindow_) showUpdateWindow_();
  });
}

Worker QtRuntime::StartThread(std::function<void(std::stop_token)> routine) {
  return Worker(std::move(routine));
}

void QtRuntime::Sleep(int milliseconds) {
  const std::stop_token stop = ThisWorkerStopToken();
  std::unique_lock lock(sleepMutex_);
  sleepEnded_.wait_for(lock, stop, std::chrono::milliseconds(std::max(milliseconds, 0)),
                       [this] { return sleepsEnded_; });
}

void QtRuntime::WaitProcessingEvents(int milliseconds) {
  if (milliseconds <= 0) return;
  if (!bridge_.OnWindowThreadNow()) {
    Sleep(milliseconds);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

Bytes QtRuntime::ReadFile(const std::filesystem::path& path) {
  return platform::ReadWholeFile(path).bytes;
}

platform::FileRead QtRuntime::ReadWholeFile(const std::filesystem::path& path) {
  return platform::ReadWholeFile(path);
}

void QtRuntime::RemoveStaleTemporaries(const std::filesystem::path& path) {
  platform::RemoveStaleTemporaries(path);
}

std::optional<std::filesystem::path> QtRuntime::MoveAside(const std::filesystem::path& path,
                                                          std::string_view suffix) {
  return platform::MoveAside(path, suffix);
}

bool QtRuntime::WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  return platform::WriteFileAtomic(path, bytes);
}

bool QtRuntime::DeleteFile(const std::filesystem::path& path) { return platform::DeleteFile(path); }

bool QtRuntime::ReplaceFile(const std::filesystem::path& replacement,
                            const std::filesystem::path& target) {
  return platform::ReplaceFile(replacement, target);
}

std::optional<std::filesystem::path> QtRuntime::CreateUniqueFile(
    const std::filesystem::path& directory, std::string_view prefix) {
  return platform::CreateUniqueFile(directory, prefix);
}

std::optional<std::filesystem::path> QtRuntime::ReplaceKeepingOld(
    const std::filesystem::path& replacement, const std::filesystem::path& target) {
  return platform::ReplaceKeepingOld(replacement, target);
}

platform::ProgramStart QtRuntime::RunProgram(const std::filesystem::path& program,
                                             std::chrono::milliseconds patience) {
  return platform::StartProgramWatched(program, patience).outcome;
}

void QtRuntime::EndProcess(int code) {
  {
    std::lock_guard lock(sleepMutex_);
    if (exitRequested_) return;
    exitRequested_ = true;
    exitCode_ = code;
  }
  // Every event loop of the window's thread ends, a modal one included; main() sees the request
  // and returns.
  QMetaObject::invokeMethod(
      qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

std::filesystem::path QtRuntime::RunDirectory() { return platform::ExecutablePath().parent_path(); }

std::filesystem::path QtRuntime::ExecutableName() { return platform::ExecutablePath().filename(); }

Text QtRuntime::FileVersion(const std::filesystem::path& file) {
  // The version is compiled in; only this program's own file carries it.
  return file == ExecutableName() ? ProgramVersion() : Text();
}

}  // namespace quorvel
