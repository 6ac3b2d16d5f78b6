#pragma once
// Drives the real quorvel.exe from another process, as a user would: the program is copied into a
// folder of its own (info.ini lives beside it) and started; its controls are found by their form
// names through the shared table of dialog item ids; texts are set with WM_SETTEXT, buttons
// clicked with BM_CLICK, labels pressed with a posted mouse press, keys pressed through the
// system's input (SendInput); the list view is read through memory in the program's own process;
// message boxes are found by their dialog class.
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "win/windows_api.h"

namespace quorvel::test {

// Polls `condition` until it holds or `timeout` has passed; whether it held.
bool PollUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

std::wstring Utf8ToWide(std::string_view utf8);

class ProgramDriver {
 public:
  // Copies quorvel.exe (beside the test) into a new folder, with `infoIni` as its info.ini when
  // given, and starts it there.
  explicit ProgramDriver(std::optional<std::string> infoIni = std::nullopt);
  // Ends a program still running and removes the folder.
  ~ProgramDriver();
  ProgramDriver(const ProgramDriver&) = delete;
  ProgramDriver& operator=(const ProgramDriver&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  bool Started() const { return process_ != nullptr; }

  // The shown MainWindow of the program (polled for); null when it did not appear in time.
  HWND WaitForMainWindow(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  HWND Main() const { return main_; }
  // What the program is doing, for a failure's message: ended (with its code), or running with
  // or without a MainWindow, shown or not.
  std::string State() const;

  // MainWindow's control of that form name (UTF-8); null when the form has none.
  HWND Control(std::string_view formName) const;
  std::wstring Text(std::string_view formName) const;
  void SetText(std::string_view formName, const std::wstring& text) const;
  // A button's click (BM_CLICK) or a label's press (the mouse button going down and up on it).
  void Click(std::string_view formName) const;
  // MainWindow brought to the front (the foreground window, which takes the keys); whether it is.
  bool BringToFront() const;
  // MainWindow brought to the front and a key pressed there as on the keyboard, with `held` (for
  // example VK_CONTROL) held down around it; whether MainWindow was in front to take it.
  bool PressKey(WORD key, std::initializer_list<WORD> held = {}) const;
  // The form name of MainWindow's control with the keyboard focus; "(none)" when no control of
  // MainWindow has it.
  std::string Focused() const;
  // The control's rectangle in MainWindow's client area.
  RECT Place(std::string_view formName) const;

  // The list view, read in the program's process.
  int ListCount(std::string_view formName) const;
  std::wstring ListText(std::string_view formName, int item, int column) const;
  std::wstring ColumnTitle(std::string_view formName, int column) const;
  int ColumnWidth(std::string_view formName, int column) const;

  // A message box (#32770) of the program, its text and its dismissal with OK.
  HWND FindMessageBox() const;
  static std::wstring MessageBoxText(HWND box);
  static void DismissMessageBox(HWND box);

  // Waits for the program to end: its exit code, or nothing when it still runs after `timeout`.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout);

 private:
  std::filesystem::path folder_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HWND main_ = nullptr;
};

}  // namespace quorvel::test
