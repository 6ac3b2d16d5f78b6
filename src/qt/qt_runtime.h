#pragma once
// The run-time interface on Qt 6 Widgets. Calls made on the window's thread act directly; calls
// from any other thread are carried out on the window's thread as one whole operation and wait
// for its result. Once shutdown has begun, such calls (also those already waiting) return at once
// with empty results, so no worker can hang the end of the program or touch a dead widget.
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "app/runtime.h"

class QWidget;
class QTimer;

namespace quorvel {

class QtRuntime final : public QObject, public Runtime {
 public:
  QtRuntime();
  ~QtRuntime() override;

  // Controls of a window are found by objectName (their form names) under its root widget.
  void RegisterForm(Form form, QWidget* root);
  void UnregisterForm(Form form);
  void SetUpdateWindowHandler(std::function<void()> showModal);
  // From now on calls from other threads return at once; waiting ones are released.
  void BeginShutdown();

  Text GetText(ControlId id) override;
  void SetText(ControlId id, const Text& text) override;
  bool IsVisible(ControlId id) override;
  void SetVisible(ControlId id, bool visible) override;
  void SetEnabled(ControlId id, bool enabled) override;
  void BringToFront(ControlId id) override;
  int Left(ControlId id) override;
  void SetLeft(ControlId id, int x) override;
  int WindowWidth(Form form) override;
  void SetTimerPeriod(ControlId timer, int milliseconds) override;
  int TimerPeriod(ControlId timer) override;
  void SetProgress(ControlId bar, int position) override;
  void SetBarColor(ControlId bar, std::uint32_t rgb) override;
  int ListInsert(ControlId list) override;
  void ListSetText(ControlId list, int item, int column, const Text& text) override;
  Text ListGetText(ControlId list, int item, int column) override;
  int ListCount(ControlId list) override;
  void ListClear(ControlId list) override;
  int ListSelection(ControlId list) override;
  void Append(ControlId edit, const Text& text) override;

  void MessageBox(const Text& text, int flags, const Text& caption) override;
  void SetClipboard(const Text& text) override;
  void ShowUpdateWindow() override;

  void StartThread(std::function<void()> routine) override;
  void Sleep(int milliseconds) override;
  void WaitProcessingEvents(int milliseconds) override;

  Bytes ReadFile(const std::filesystem::path& path) override;
  bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) override;
  bool DeleteFile(const std::filesystem::path& path) override;
  bool Exists(const std::filesystem::path& path) override;
  bool ReplaceFile(const std::filesystem::path& replacement,
                   const std::filesystem::path& target) override;

  bool RunProgram(const std::filesystem::path& program) override;
  void EndProcess(int code) override;
  std::filesystem::path RunDirectory() override;
  std::filesystem::path ExecutableName() override;
  std::array<Text, 11> VersionTexts(const std::filesystem::path& file) override;

  Bytes HttpRead(const std::string& url) override;

 private:
  struct PendingCall {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool cancelled = false;
    bool running = false;
  };

  // Runs `f` on the window's thread and returns its result (a default value after shutdown).
  template <typename F>
  std::invoke_result_t<F> OnWindowThread(F&& f);
  void Dispatch(const std::shared_ptr<PendingCall>& call, std::function<void()> work);
  // A write from another thread is queued without waiting: it needs no result, and queued calls
  // run in order, so the caller's next read still sees it. Waiting for each write would cost a
  // thread round trip (and often a repaint) per list cell during a run.
  template <typename F>
  void WriteOnWindowThread(F&& f);
  void Post(std::function<void()> write);
  // Calls from workers come thousands a second during a run; each would otherwise be followed by
  // a repaint before the worker's next call is taken. Painting waits for a short while instead,
  // so the window shows the run at a steady rate and the run is not slowed by it.
  static constexpr int kRepaintHoldMs = 40;
  void HoldRepaints();

  // The text of a single-line edit box, read by another thread without a round trip to the
  // window's thread: every change of such a box (by the program or by typing) is copied here as
  // it happens. A run reads ApiAddress and ExtraHeaders afresh for every link; waiting on the
  // window thread for each read tripled the time a fast API needs per link.
  std::optional<Text> LineTextWithoutWaiting(ControlId id);

  QWidget* Widget(ControlId id) const;
  QTimer* Timer(ControlId id) const;

  std::map<Form, QPointer<QWidget>> forms_;
  std::function<void()> showUpdateWindow_;
  std::mutex callsMutex_;
  bool shuttingDown_ = false;
  std::atomic<bool> writesStopped_{false};
  bool repaintsHeld_ = false;          // window thread only
  std::atomic<int> pendingWrites_{0};  // queued writes not yet carried out
  std::mutex lineTextsMutex_;
  std::map<std::pair<Form, QString>, Text> lineTexts_;
  std::set<std::shared_ptr<PendingCall>> pending_;
};

template <typename F>
std::invoke_result_t<F> QtRuntime::OnWindowThread(F&& f) {
  using R = std::invoke_result_t<F>;
  if (QThread::currentThread() == thread()) return f();
  auto call = std::make_shared<PendingCall>();
  if constexpr (std::is_void_v<R>) {
    Dispatch(call, [&f] { f(); });
  } else {
    // The result lives on the heap: a cancelled caller may be gone when the work would finish.
    auto result = std::make_shared<std::optional<R>>();
    Dispatch(call, [&f, result] { result->emplace(f()); });
    std::lock_guard lock(call->mutex);
    return result->has_value() ? std::move(**result) : R{};
  }
}

template <typename F>
void QtRuntime::WriteOnWindowThread(F&& f) {
  if (QThread::currentThread() == thread()) {
    f();
  } else {
    Post(std::forward<F>(f));
  }
}

}  // namespace quorvel
