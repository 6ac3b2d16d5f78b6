#pragma once
// MainWindow: the controls of the form's description (app/main_form.h) at their places and sizes,
// each with its form name's dialog item id. The events the description names (presses on labels,
// clicks in the list and on the button, the timer's ticks) are handed to the logic in
// app/main_window_logic.
#include <memory>
#include <vector>

#include "app/main_window_logic.h"
#include "win/form_window.h"

namespace quorvel::win {

class Win32Runtime;

class MainWindow {
 public:
  // `publisherSite` is shown (hidden) after "官方网址：".
  MainWindow(Win32Runtime& runtime, MainWindowLogic& logic, const Text& publisherSite);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND Handle() const { return form_.Handle(); }
  void Show();

 private:
  struct FontDeleter {
    void operator()(HFONT font) const { ::DeleteObject(font); }
  };
  using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;
  void Build(const Text& publisherSite);
  void Add(const ControlDescription& c, const Text& publisherSite);
  // Hands the control's event, as its kind has it, to MainWindowLogic::OnEvent.
  void Connect(const ControlDescription& c);
  // A label's font shrinks until all of its wrapped text fits (ControlDescription::fitFontToText).
  void FitText(HWND label, const std::wstring& text);

  Win32Runtime& runtime_;
  MainWindowLogic& logic_;
  FormWindow form_;
  std::vector<Font> fittedFonts_;  // in use by their labels
};

}  // namespace quorvel::win
