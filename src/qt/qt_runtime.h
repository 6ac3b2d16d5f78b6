#pragma once
// The run-time interface on Qt 6 Widgets. Calls made on the window's thread act directly; calls
// from any other thread are carried out on the window's thread as one whole operation and wait
// for its result. Once shutdown has begun, such calls (also those already waiting) return at once
// with empty results, so no worker can hang the end of the program or touch a dead widget.
#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <map>
#include <mutex>

#include "app/runtime.h"
#include "qt/window_thread_bridge.h"

class QWidget;
class QTimer;

namespace quorvel {

class QtRuntime final : public Runtime {
 public:
  QtRuntime();
  ~QtRuntime() override;

  // Controls of a window are found by objectName (their form names) under its root widget.
  void RegisterForm(Form form, QWidget* root);
  void UnregisterForm(Form form);
  void SetUpdateWindowHandler(std::function<void()> showModal);
  // From now on calls from other threads return at once; waiting ones are released, and sleeps
  // end.
  void BeginShutdown();
  // Whether EndProcess has been called, and with which code.
  bool ExitRequested() const;
  int ExitCode() const;
  WindowThreadBridge& Bridge() { return bridge_; }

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

  void MessageBox(const Text& text, MessageIcon icon, const Text& caption) override;
  void SetClipboard(const Text& text) override;
  void ShowUpdateWindow() override;

  Worker StartThread(std::function<void(std::stop_token)> routine) override;
  void Sleep(int milliseconds) override;
  void WaitProcessingEvents(int milliseconds) override;

  Bytes ReadFile(const std::filesystem::path& path) override;
  platform::FileRead ReadWholeFile(const std::filesystem::path& path) override;
  bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) override;
  bool DeleteFile(const std::filesystem::path& path) override;
  bool ReplaceFile(const std::filesystem::path& replacement,
                   const std::filesystem::path& target) override;
  void RemoveStaleTemporaries(const std::filesystem::path& path) override;
  std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                                 std::string_view suffix) override;
  std::optional<std::filesystem::path> CreateUniqueFile(const std::filesystem::path& directory,
                                                        std::string_view prefix) override;
  std::optional<std::filesystem::path> ReplaceKeepingOld(
      const std::filesystem::path& replacement, const std::filesystem::path& target) override;

  platform::ProgramStart RunProgram(const std::filesystem::path& program,
                                    std::chrono::milliseconds patience) override;
  void EndProcess(int code) override;
  std::filesystem::path RunDirectory() override;
  std::filesystem::path ExecutableName() override;
  Text FileVersion(const std::filesystem::path& file) override;

 private:
  // The text of a single-line edit box read by a worker from the bridge's mirror.
  std::optional<Text> LineTextWithoutWaiting(ControlId id);

  QWidget* Widget(ControlId id) const;
  QTimer* Timer(ControlId id) const;

  // An edit box gives back the very bytes the program put into it as long as its text is what
  // they showed as: line breaks (LF, CR, CR LF) and bytes that are no GBK survive a load and an
  // unchanged save. Typing changes the text, and then the box gives what it shows.
  void RememberGiven(ControlId id, const Text& text, const QString& shown);
  Text GivenOr(ControlId id, const QString& shown, bool document) const;

  WindowThreadBridge bridge_;
  std::map<Form, QPointer<QWidget>> forms_;                         // window thread only
  std::function<void()> showUpdateWindow_;                          // window thread only
  std::map<std::pair<Form, int>, std::pair<Text, QString>> given_;  // window thread only
  // Sleeps of workers wait here; shutdown and a worker's stop request end them.
  mutable std::mutex sleepMutex_;
  std::condition_variable_any sleepEnded_;
  bool sleepsEnded_ = false;    // guarded by sleepMutex_
  int exitCode_ = 0;            // guarded by sleepMutex_
  bool exitRequested_ = false;  // guarded by sleepMutex_
};

}  // namespace quorvel
