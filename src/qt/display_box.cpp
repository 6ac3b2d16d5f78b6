#include "qt/display_box.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

#include "qt/qt_text.h"

namespace quorvel {
namespace {

qsizetype CountBefore(const std::vector<qsizetype>& positions, qsizetype position) {
  return std::lower_bound(positions.begin(), positions.end(), position) - positions.begin();
}

}  // namespace

DisplayBox::DisplayBox(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  feeder_.setSingleShot(true);
  feeder_.setInterval(0);
  connect(&feeder_, &QTimer::timeout, this, &DisplayBox::ShowNextSlice);
}

QString DisplayBox::DisplayLines(const QString& in) {
  QString out;
  out.reserve(in.size() + in.size() / kDisplayLine + 1);
  for (qsizetype i = 0; i < in.size(); ++i) {
    const QChar c = in[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n') {
        crlfBreaks_.push_back(displayed_ + out.size());
        ++i;
      }
      out += u'\n';  // a lone CR or LF is a break of one character, as it is in the text
      tail_ = 0;
      continue;
    }
    // A break is only made between whole characters, never inside a surrogate pair.
    if (tail_ >= kDisplayLine && !c.isLowSurrogate()) {
      madeBreaks_.push_back(displayed_ + out.size());
      out += u'\n';
      tail_ = 0;
    }
    out += c;
    ++tail_;
  }
  return out;
}

void DisplayBox::SetFullText(const Text& text) {
  text_ = text;
  shown_ = 0;
  displayed_ = 0;
  tail_ = 0;
  followEnd_ = false;
  madeBreaks_.clear();
  crlfBreaks_.clear();
  setPlainText(QString());
  ShowNextSlice();
}

void DisplayBox::AppendText(const Text& text) {
  text_ += text;
  followEnd_ = true;
  // Shown on the next turn of the event loop, with whatever else was appended until then: a run
  // appends a reply per link, and laying out each alone cost the window more than the request.
  if (!feeder_.isActive()) feeder_.start();
}

void DisplayBox::ShowNextSlice() {
  if (Settled()) return;
  // A slice ends between whole characters and never between the CR and the LF of a line end.
  std::size_t end = shown_;
  const std::size_t limit = std::min(text_.size(), shown_ + kSliceBytes);
  while (end < limit) end += CharLength(text_, end);
  end = std::min(end, text_.size());
  if (end < text_.size() && end > shown_ && text_[end - 1] == '\r' && text_[end] == '\n') ++end;
  const QString slice = ToQString(text_.substr(shown_, end - shown_));
  shown_ = end;
  const QString display = DisplayLines(slice);
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(display);
  displayed_ += display.size();
  if (followEnd_) {
    QTextCursor caret = textCursor();
    caret.movePosition(QTextCursor::End);
    setTextCursor(caret);
    ensureCursorVisible();
  }
  if (!Settled()) feeder_.start();
}

qsizetype DisplayBox::SourcePosition(int documentPosition) const {
  const qsizetype at = std::clamp<qsizetype>(documentPosition, 0, displayed_);
  return at - CountBefore(madeBreaks_, at) + CountBefore(crlfBreaks_, at);
}

QMimeData* DisplayBox::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  const qsizetype from = SourcePosition(selection.selectionStart());
  const qsizetype to = SourcePosition(selection.selectionEnd());
  // Converted when asked: a copy is rare, and a second UTF-16 copy of a long page is not small.
  const QString source = ToQString(text_.substr(0, shown_));
  auto* mime = new QMimeData;
  mime->setText(source.mid(from, to - from));
  return mime;
}

}  // namespace quorvel
