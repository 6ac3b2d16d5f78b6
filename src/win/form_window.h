#pragma once
// A form's top window and its controls: each control is created from a ControlSpec at its place
// in the form (scaled from 96 dpi to the screen's), carries its form's dialog item id and the
// form's one GUI font. Events are handed to callbacks registered per control: clicks (buttons,
// labels), notifications (the list view), timer ticks and the window's close.
//
// The keyboard works as in a dialog box (the message loop hands keys to IsDialogMessage): Tab
// moves through the controls in the order SetTabOrder gives, also out of a multi-line box, where
// Ctrl+Tab types a tab; the focus comes back to its control when the window is activated again.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include "app/main_form.h"
#include "win/windows_api.h"

namespace quorvel::win {

class Win32Runtime;

using Place = ControlPlace;

struct ControlSpec {
  ControlId id;
  const wchar_t* windowClass = L"STATIC";
  std::wstring text;
  DWORD style = 0;  // WS_CHILD, WS_VISIBLE and WS_CLIPSIBLINGS are added
  DWORD exStyle = 0;
  Place place;
  bool visible = true;
  // A label whose text never wraps: when it is wider than the label, the label's font shrinks
  // until it fits.
  bool oneLine = false;
};

struct FormOptions {
  Form form = Form::Main;
  const wchar_t* windowClass = nullptr;
  std::wstring caption;
  DWORD style = 0;
  Place outer;  // x < 0: the system's default position
};

// Pixels of the form (96 dpi) in pixels of the screen.
int ScaleToScreen(int formPixels);
int ScaleToForm(int screenPixels);

class FormWindow {
 public:
  // Window thread. Registers the window with the run time until it goes.
  FormWindow(Win32Runtime& runtime, FormOptions options);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  HWND Handle() const { return window_; }
  HFONT Font() const { return font_.get(); }
  // Also once it has been told WM_DESTROY, by whomever: any program may post that message, and a
  // form that has unregistered itself and stopped its timers is gone for the program.
  bool Destroyed() const { return window_ == nullptr || destroyTold_; }

  // Creates the control above every control made before it.
  HWND Add(const ControlSpec& spec);
  HWND Control(ControlId id) const;
  // Tab moves through `order`. A dialog's Tab follows the stacking order, so these controls are
  // stacked in this order below all others: labels still lie over the boxes they caption.
  void SetTabOrder(std::span<const ControlId> order);

  void OnClick(ControlId id, std::function<void()> handler);
  void OnNotify(ControlId id, std::function<LRESULT(NMHDR&)> handler);
  void OnTimer(ControlId timer, std::function<void()> handler);
  // The window's close box or Alt+F4. Without a handler the window is destroyed.
  void OnClose(std::function<void()> handler);
  void SetTextColor(ControlId label, COLORREF color);
  void SetCursor(ControlId label, const wchar_t* cursor);

 private:
  struct FontDeleter {
    void operator()(HFONT font) const { ::DeleteObject(font); }
  };
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK OneLineProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR form);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The form's font, or a smaller one of its face in which the label's text fits on one line.
  HFONT FontToFit(HWND label);

  Win32Runtime& runtime_;
  Form form_;
  HWND window_ = nullptr;     // owned; null once destroyed
  bool destroyTold_ = false;  // WM_DESTROY has come; the window itself may still exist
  std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> font_;
  std::map<int, std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>> smallerFonts_;
  HWND focus_ = nullptr;  // the control that had the focus when the window was last deactivated
  std::map<int, std::function<void()>> clicks_;
  std::map<int, std::function<LRESULT(NMHDR&)>> notifications_;
  std::map<UINT_PTR, std::function<void()>> timers_;
  std::function<void()> close_;
  std::map<int, COLORREF> colors_;
  std::map<int, const wchar_t*> cursors_;
};

}  // namespace quorvel::win
