#pragma once
// The run-time interface on Qt 6 Widgets. Calls made on the window's thread act directly; calls
// from any other thread are carried out on the window's thread as one whole operation and wait
// for its result. Once shutdown has begun, such calls (also those already waiting) return at once
// with empty results, so no worker can hang the end of the program or touch a dead widget.
#include <QObject>
#include <QPointer>
#include <map>

#include "app/shell_runtime.h"
#include "qt/window_thread_bridge.h"

class QWidget;
class QTimer;

namespace quorvel {

class QtRuntime final : public ShellRuntime {
 public:
  QtRuntime();
  ~QtRuntime() override;

  // Controls of a window are found by objectName (their form names) under its root widget.
  void RegisterForm(Form form, QWidget* root);
  void UnregisterForm(Form form);
  WindowThreadBridge& Bridge() { return bridge_; }
  CallQueue& Queue() override { return bridge_; }

  QUORVEL_CONTROLS_OVERRIDES;

  void MessageBox(const Text& text, MessageIcon icon, const Text& caption) override;
  void SetClipboard(const Text& text) override;
  Text FileVersion(const std::filesystem::path& file) override;

 private:
  // The text of a single-line edit box read by a worker from the bridge's mirror.
  std::optional<Text> LineTextWithoutWaiting(ControlId id);

  QWidget* Widget(ControlId id) const;

  QTimer* Timer(ControlId id) const;

  void ProcessEventsFor(int milliseconds) override;
  void QuitEventLoops(int code) override;
  void ShowListItems(ControlId list, bool cleared) override;
  void ShowListCell(ControlId list, int item, int column) override;

  // The text the program gave the edit box while it shows `shown`, else what it shows.
  Text GivenOr(ControlId id, const QString& shown, bool document) const;

  WindowThreadBridge bridge_;
  std::map<Form, QPointer<QWidget>> forms_;  // window thread only
};

}  // namespace quorvel
