#pragma once
// The hand-over from worker threads to the window's thread (app/call_queue.h) with Qt's wake-up:
// an eventfd that a QSocketNotifier on the window's thread watches. Qt's own cross-thread event
// posting would do, but its locks are invisible to ThreadSanitizer, which then reports every
// posted call as a race; a std::mutex and an eventfd it understands.
//
// It also holds a window's repaints while workers call, and mirrors its single-line edit boxes
// (QLineEdit) as they change. `roots_` and `repaintsHeld_` belong to the window's thread.
#include <QObject>
#include <QPointer>
#include <map>

#include "app/call_queue.h"
#include "app/controls.h"

class QSocketNotifier;
class QWidget;

namespace quorvel {

class WindowThreadBridge final : public QObject, public CallQueue {
 public:
  // How the window's thread learns of queued work: an event file, or, when none can be made (no
  // descriptor left), a timer that looks at the queue every few milliseconds. Tests choose the
  // timer.
  enum class Wakeup : unsigned char { EventFile, Poll };

  // Lives on (and must be made on) the window's thread.
  explicit WindowThreadBridge(Wakeup wakeup = Wakeup::EventFile);
  ~WindowThreadBridge() override;

  // Window thread. A window whose repaints are held while workers call, and whose single-line
  // edit boxes are mirrored for workers to read without a round trip.
  void AddRoot(Form form, QWidget* root);
  void RemoveRoot(Form form);

 private:
  void Wake();
  void TakeWake();  // window thread
  // Calls from workers come thousands a second during a run; each would otherwise be followed by
  // a repaint before the worker's next call is taken. Painting waits for a short while instead,
  // so the window shows the run at a steady rate and the run is not slowed by it.
  static constexpr int kRepaintHoldMs = 40;
  void HoldRepaints();

  // Without an event file (no descriptor left to make one) the window's thread looks at the queue
  // this often instead: slower, never stuck.
  static constexpr int kPollMs = 10;

  int wakeFd_ = -1;
  QSocketNotifier* wake_ = nullptr;  // or, without the event file, a timer that polls
  std::map<Form, QPointer<QWidget>> roots_;
  bool repaintsHeld_ = false;
};

}  // namespace quorvel
