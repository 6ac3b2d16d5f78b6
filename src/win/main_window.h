#pragma once
// MainWindow: the form's controls at their places and sizes, each with its form name's dialog
// item id. Presses on the clickable labels, clicks in the list, the button and the timer are
// handed to the logic in app/main_window_logic.
#include <memory>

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
  void Build(const Text& publisherSite);
  // The help panel was drawn for the small default GUI font of its system; with a larger one its
  // last lines fall off the bottom. Its font shrinks until the whole text fits.
  void FitHelpText(HWND panel);

  Win32Runtime& runtime_;
  MainWindowLogic& logic_;
  FormWindow form_;
  std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> helpFont_;
};

}  // namespace quorvel::win
