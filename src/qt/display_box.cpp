#include "qt/display_box.h"

#include <QTextCursor>

#include "qt/qt_text.h"

namespace quorvel {

DisplayBox::DisplayBox(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setMaximumBlockCount(kMaxLines);  // appends drop the oldest lines from the display
}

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
  // Only the start of a long text is converted: kMaxLines lines of kDisplayLine characters at
  // most, and a CP936 character is at least a byte.
  constexpr std::size_t kBytes = std::size_t{kMaxLines} * (kDisplayLine + 1) * 2;
  QString shown = DisplayLines(text.size() > kBytes ? text.substr(0, kBytes) : text);
  // Cut after kMaxLines lines: the block limit alone would keep the end, not the start.
  qsizetype end = -1;
  for (int line = 0; line < kMaxLines; ++line) {
    end = shown.indexOf(u'\n', end + 1);
    if (end < 0) break;
  }
  if (end >= 0) shown.truncate(end);
  setPlainText(shown);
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
