#include "qt/display_box.h"

#include <QTextCursor>

#include "qt/qt_text.h"

namespace quorvel {

DisplayBox::DisplayBox(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

QString DisplayBox::DisplayLines(const Text& text) {
  const QString in = ToQString(text);
  QString out;
  out.reserve(in.size() + in.size() / kDisplayLine + 1);
  for (qsizetype i = 0; i < in.size(); ++i) {
    const QChar c = in[i];
    if (c == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
      continue;  // CR LF shows as one break
    // A break is only inserted between whole characters, never inside a surrogate pair.
    if (c != u'\n' && tail_ >= kDisplayLine && !c.isLowSurrogate()) {
      out += u'\n';
      tail_ = 0;
    }
    out += c;
    tail_ = c == u'\n' ? 0 : tail_ + 1;
  }
  return out;
}

void DisplayBox::SetFullText(const Text& text) {
  text_ = text;
  tail_ = 0;
  setPlainText(DisplayLines(text));
}

void DisplayBox::AppendText(const Text& text) {
  text_ += text;
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(DisplayLines(text));
  setTextCursor(cursor);
  ensureCursorVisible();
}

}  // namespace quorvel
