#pragma once
// A read-only multi-line box for long texts the user only looks at: the fetched page and the log
// of replies. It keeps the full text as the logic wrote it and shows it with a line break at
// least every kDisplayLine characters. A page or a log of run-together replies would otherwise be
// one paragraph that Qt lays out again, whole, on every append — seconds per change at a few MB.
#include <QPlainTextEdit>

#include "text/text.h"

namespace quorvel {

class DisplayBox final : public QPlainTextEdit {
 public:
  static constexpr int kDisplayLine = 512;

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
