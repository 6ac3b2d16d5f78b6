#pragma once
// The run-time interface on native Win32 controls. Calls made on the window's thread act directly;
// calls from any other thread are carried out on the window's thread as one whole operation
// (window_thread_bridge.h). Once shutdown has begun, such calls (also those already waiting)
// return at once with empty results, so no worker can hang the end of the program or touch a
// destroyed window.
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_runtime.h"
#include "win/window_thread_bridge.h"
#include "win/windows_api.h"

namespace quorvel::win {

class Win32Runtime final : public ShellRuntime {
 public:
  // Window thread.
  Win32Runtime();
  ~Win32Runtime() override;
  Win32Runtime(const Win32Runtime&) = delete;
  Win32Runtime& operator=(const Win32Runtime&) = delete;

  // Window thread: a form's top window, whose children are its controls (by dialog item id).
  void RegisterForm(Form form, HWND window);
  void UnregisterForm(Form form);
  HWND FormWindow(Form form) const;
  WindowThreadBridge& Bridge() { return bridge_; }
  CallQueue& Queue() override { return bridge_; }

  // Window thread: an edit box's text has changed (EN_CHANGE), by the user or the program.
  void EditChanged(ControlId edit);
  // Window thread: a virtual list view asks for the text of one cell (LVN_GETDISPINFOW).
  void FillListCell(ControlId list, NMLVDISPINFOW& request);

  QUORVEL_CONTROLS_OVERRIDES;

  void MessageBox(const Text& text, MessageIcon icon, const Text& caption) override;
  void SetClipboard(const Text& text) override;
  Text FileVersion(const std::filesystem::path& file) override;

 private:
  using Key = std::pair<int, int>;  // form, index
  static Key KeyOf(ControlId id) { return {static_cast<int>(id.form), static_cast<int>(id.index)}; }
  // A list's items live in the ListStore (Lists()), so a worker's list calls need no round trip
  // to the window's thread (one took 0.2 ms under Wine; a run inserts an item per link). The
  // control is only told the count and which shown items changed.
  // Telling a shown list view its new count redraws its scroll bar; done for every item that was
  // 4.5 ms an item under Wine. The count is told at most every kListCountPeriodMs (and once more
  // after the last insert) instead.
  static constexpr int kListCountPeriodMs = 50;

  // Window thread.
  HWND Control(ControlId id) const;
  void ProcessEventsFor(int milliseconds) override;
  void QuitEventLoops(int code) override;
  void ShowListItems(ControlId list, bool cleared) override;
  void ShowListCell(ControlId list, int item, int column) override;
  // The text the program gave the edit box while it shows what it showed then (a single-line
  // box cuts a text at a line break), else what it shows.
  void RememberGiven(ControlId id, const Text& text, HWND edit);
  Text EditText(ControlId id, HWND edit) const;  // window thread
  // Window thread: single-line boxes are mirrored in the bridge as GetText gives them, for
  // workers to read without a round trip (0.2 ms each under Wine).
  void Mirror(ControlId id, HWND edit);
  void ScheduleListCount(ControlId list);  // window thread
  void TellListCount(ControlId list);      // window thread

  WindowThreadBridge bridge_;
  std::map<Form, HWND> forms_;  // window thread only
  // When each virtual list view was last told its count.
  std::map<Key, std::chrono::steady_clock::time_point> countTold_;  // window thread only
};

}  // namespace quorvel::win
