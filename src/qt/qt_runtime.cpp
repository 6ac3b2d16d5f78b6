/*
 * Carries out the run-time interface on Qt widgets: each control call finds its widget by form
 * name under a registered root and acts on it as its widget kind allows. Reads go through the
 * bridge's OnWindowThread and return a value; writes hand WriteTo a lambda that captures its
 * arguments by value, so it owns them on whatever thread runs it. Edit boxes remember the text the
 * program gave them, and single-line boxes also update the bridge's mirror so workers can read
 * them without waiting. A form must be registered before its controls are addressed; once it is
 * unregistered, lookups give null and the calls do nothing or return empty.
 */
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

#include "job/build_info.h"
#include "platform/files.h"
#include "platform/process.h"
#include "qt/display_box.h"
#include "qt/qt_text.h"
#include "qt/report_list.h"

namespace quorvel {
namespace {

// Multi-line edit boxes keep CR LF line breaks in the logic's texts; Qt documents use "\n".
QString ToDocument(const Text& text) { return ToQString(text).replace(u"\r\n"_qs, u"\n"_qs); }
// Taken by value so replace works on a copy: "a\nb" from a document comes back as "a\r\nb".
Text FromDocument(QString text) { return FromQString(text.replace(u'\n', u"\r\n"_qs)); }

ReportList* AsList(QWidget* w) { return dynamic_cast<ReportList*>(w); }

// The widget's UTF-16 characters, which RememberGiven and Given compare to tell whether a box
// still shows what the program gave it.
std::u16string Utf16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

QtRuntime::QtRuntime() = default;
QtRuntime::~QtRuntime() = default;

void QtRuntime::RegisterForm(Form form, QWidget* root) {
  forms_[form] = root;
  bridge_.AddRoot(form, root);
}

// Dropping the root first means later Widget and Timer lookups for this form find nothing.
void QtRuntime::UnregisterForm(Form form) {
  forms_.erase(form);
  bridge_.RemoveRoot(form);
  ForgetForm(form);
}

std::optional<Text> QtRuntime::LineTextWithoutWaiting(ControlId id) {
  return bridge_.MirroredLine(id);
}

// While the box still shows exactly what was recorded for it, the program's own bytes come back
// unchanged rather than a conversion of the shown characters.
Text QtRuntime::GivenOr(ControlId id, const QString& shown, bool document) const {
  if (std::optional<Text> given = Given(id, Utf16(shown))) return *std::move(given);
  return document ? FromDocument(shown) : FromQString(shown);
}

// The root itself answers to its own name, so a form's id addresses the window and GetText falls
// through to its title; a deleted root is seen through the QPointer as null.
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

// DisplayBox is tested first and with dynamic_cast: it declares no Q_OBJECT, so qobject_cast would
// only see a QPlainTextEdit and read the document, with its made line breaks.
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
  bridge_.WriteTo(id, [=, this] {
    QWidget* w = Widget(id);
    if (auto* display = dynamic_cast<DisplayBox*>(w)) {
      display->SetFullText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      line->setText(ToQString(text));
      line->setCursorPosition(0);  // show the start of a long address, as edit boxes do
      // Recorded after setText, from what the widget actually holds, so a later GivenOr compares
      // against the same characters.
      RememberGiven(id, text, Utf16(line->text()));
      bridge_.UpdateMirroredLine(id, text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      edit->setPlainText(ToDocument(text));
      RememberGiven(id, text, Utf16(edit->toPlainText()));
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

void QtRuntime::SetVisible(ControlId id, bool visible) {
  bridge_.WriteTo(id, [=, this] {
    if (QWidget* w = Widget(id)) w->setVisible(visible);
  });
}

void QtRuntime::SetEnabled(ControlId id, bool enabled) {
  bridge_.WriteTo(id, [=, this] {
    if (QWidget* w = Widget(id)) w->setEnabled(enabled);
  });
}

void QtRuntime::BringToFront(ControlId id) {
  bridge_.WriteTo(id, [=, this] {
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
  bridge_.WriteTo(id, [=, this] {
    if (QWidget* w = Widget(id)) w->move(x, w->y());
  });
}

int QtRuntime::WindowWidth(Form form) {
  return bridge_.OnWindowThread([&] {
    const auto it = forms_.find(form);
    return it == forms_.end() || it->second.isNull() ? 0 : it->second->frameGeometry().width();
  });
}

// Zero or less stops the timer; a positive period restarts it from zero even when it was running.
void QtRuntime::SetTimerPeriod(ControlId timer, int milliseconds) {
  bridge_.WriteTo(timer, [=, this] {
    QTimer* t = Timer(timer);
    if (t == nullptr) return;
    if (milliseconds <= 0) {
      t->stop();
    } else {
      t->start(milliseconds);
    }
  });
}

void QtRuntime::SetProgress(ControlId bar, int position) {
  bridge_.WriteTo(bar, [=, this] {
    if (auto* b = qobject_cast<QProgressBar*>(Widget(bar))) b->setValue(position);
  });
}

void QtRuntime::SetBarColor(ControlId bar, std::uint32_t rgb) {
  bridge_.WriteTo(bar, [=, this] {
    auto* b = qobject_cast<QProgressBar*>(Widget(bar));
    if (b == nullptr) return;
    QPalette palette = b->palette();
    // The value is read as 0xRRGGBB; for example 0x00FF00 makes the bar green.
    palette.setColor(QPalette::Highlight, QColor::fromRgb(static_cast<QRgb>(rgb)));
    b->setPalette(palette);
  });
}

void QtRuntime::ShowListItems(ControlId list, bool /*cleared*/) {
  bridge_.WriteTo(list, [this, list] {
    // The list's rows are brought in step with the shared list contents the runtime keeps.
    if (ReportList* rows = AsList(Widget(list))) rows->Rows().CatchUp();
  });
}

void QtRuntime::ShowListCell(ControlId list, int item, int column) {
  bridge_.WriteTo(list, [=, this] {
    if (ReportList* rows = AsList(Widget(list))) rows->Rows().CellChanged(item, column);
  });
}

int QtRuntime::ListSelection(ControlId list) {
  return bridge_.OnWindowThread([&] {
    ReportList* rows = AsList(Widget(list));
    return rows != nullptr ? rows->SelectedRow() : -1;
  });
}

// A DisplayBox gathers appends until the next turn of the event loop; other boxes insert at once,
// a multi-line one with CR LF made into LF and scrolled to its end.
void QtRuntime::Append(ControlId edit, const Text& text) {
  bridge_.WriteTo(edit, [=, this] {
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
      // Moves the caret to the end without selecting, so the insert adds rather than replaces.
      line->end(false);
      line->insert(ToQString(text));
    }
  });
}

void QtRuntime::MessageBox(const Text& text, MessageIcon icon, const Text& caption) {
  // Captured by reference: the caller waits until the modal box is closed.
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

// A nested loop keeps the window answering for the given time; QuitEventLoops ends it early as
// well.
void QtRuntime::ProcessEventsFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

void QtRuntime::QuitEventLoops(int code) {
  // Every event loop of the window's thread ends, a modal one included.
  QCoreApplication::exit(code);
}

Text QtRuntime::FileVersion(const std::filesystem::path& file) {
  // The version is compiled in; only this program's own file carries it.
  return file == ExecutableName() ? ProgramVersion() : Text();
}

}  // namespace quorvel
