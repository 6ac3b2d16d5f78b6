#pragma once
// A read-only multi-line box for long texts the user only looks at: the fetched page and the log
// of replies. It keeps the full text as the logic wrote it (that is what the logic reads back and
// what a copy gives) and shows all of it.
//
// Two things keep it fast with a 5 MB one-line page or a log of 50,000 replies. The text goes
// into the document in slices, one per turn of the event loop, so no change holds the window for
// long. And the display breaks a line at least every kDisplayLine characters: one paragraph of
// megabytes would be laid out again, whole, on every change. Those breaks are only shown; a copy
// maps the selection back to the text, so it gives exactly the text's characters (CR LF
// included), never a break the box made.
#include <QPlainTextEdit>
#include <QTimer>
#include <vector>

#include "text/text.h"

class QMimeData;

namespace quorvel {

class DisplayBox final : public QPlainTextEdit {
 public:
  static constexpr int kDisplayLine = 512;
  static constexpr std::size_t kSliceBytes = 64 * 1024;

  explicit DisplayBox(QWidget* parent);

  const Text& FullText() const { return text_; }
  // Replaces the text; the box shows its start.
  void SetFullText(const Text& text);
  // Adds to the end, shown on the next turn of the event loop; the box follows the end.
  void AppendText(const Text& text);
  // All of the text is in the document.
  bool Settled() const { return shown_ == text_.size(); }

 protected:
  QMimeData* createMimeDataFromSelection() const override;

 private:
  void ShowNextSlice();
  // `in` (one slice of the text) as display characters, noting the breaks that differ from it.
  QString DisplayLines(const QString& in);
  // The position in the shown text (as UTF-16) of a position in the document.
  qsizetype SourcePosition(int documentPosition) const;

  Text text_;
  std::size_t shown_ = 0;    // bytes of text_ already in the document
  qsizetype displayed_ = 0;  // characters in the document
  int tail_ = 0;             // characters shown since the last line break
  bool followEnd_ = false;
  // Document positions of the breaks that stand for no character of the text (made by the box)
  // and of those that stand for two (a CR LF). Every other character stands for itself.
  std::vector<qsizetype> madeBreaks_;
  std::vector<qsizetype> crlfBreaks_;
  QTimer feeder_;
};

}  // namespace quorvel
