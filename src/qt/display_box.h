#pragma once
// A read-only multi-line box for long texts the user only looks at: the fetched page and the log
// of replies. It keeps the full text as the logic wrote it (that is what the logic reads back) and
// shows it with a line break at least every kDisplayLine characters: a page or a log of
// run-together replies would otherwise be one paragraph that Qt lays out again, whole, on every
// append — seconds per change at a few MB. It also shows at most kMaxLines such lines: the start of
// a long page, the end of a long log. Building a document of a 5 MB page froze the window for a
// tenth of a second, to fill a box that shows some thirty short lines.
#include <QPlainTextEdit>

#include "text/text.h"

namespace quorvel {

class DisplayBox final : public QPlainTextEdit {
 public:
  static constexpr int kDisplayLine = 512;
  static constexpr int kMaxLines = 2000;

  explicit DisplayBox(QWidget* parent);

  const Text& FullText() const { return text_; }
  void SetFullText(const Text& text);
  void AppendText(const Text& text);

 private:
  // `text` (CP936, CR LF line breaks) as display lines, continuing a line of `tail_` characters.
  QString DisplayLines(const Text& text);

  Text text_;
  int tail_ = 0;  // characters shown since the last line break
};

}  // namespace quorvel
