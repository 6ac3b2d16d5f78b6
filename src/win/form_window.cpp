/*
 * Builds a Win32 top window for a form, laid out at 96 dpi and scaled to the screen. Child
 * controls get dialog item ids from their ControlId. Group boxes, multi-line edits and one-line
 * labels are subclassed for painting, Tab handling and font fitting. Clicks, notifications and
 * timers are stored by item id, and Handle dispatches them from the window procedure, together
 * with per-label colors, cursors and dialog-like focus restoring. The runtime learns of the window
 * at creation and forgets it at WM_DESTROY. WM_NCDESTROY clears window_, so the destructor never
 * destroys a second time.
 */
#include "win/form_window.h"

#include <algorithm>
#include <cstdlib>

#include "win/control_ids.h"
#include "win/win32_runtime.h"

namespace quorvel::win {
namespace {

// The form's places and sizes are given at the system's standard resolution.
constexpr int kFormDpi = 96;

// Read once per process. It falls back to 96 when there is no screen DC or the value is not
// positive, and later dpi changes are not seen.
int ScreenDpi() {
  static const int dpi = [] {
    HDC screen = ::GetDC(nullptr);
    const int value = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : kFormDpi;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return value > 0 ? value : kFormDpi;
  }();
  return dpi;
}

// The system's message font (what dialogs use), scaled for the screen's dpi.
HFONT CreateGuiFont() {
  // SPI_GETNONCLIENTMETRICS needs cbSize set. If the call or the font creation fails, the stock
  // DEFAULT_GUI_FONT's shape is used instead.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    if (HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont)) return font;
  }
  LOGFONTW fallback{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof fallback, &fallback);
  return ::CreateFontIndirectW(&fallback);
}

void RegisterFormClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  // Icon resource 1 of the executable serves as both the large icon and, at the system's
  // small-icon size, the small one.
  wc.hIcon = ::LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  wc.hIconSm = static_cast<HICON>(::LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), 0));
  wc.lpszClassName = name;
  ::RegisterClassExW(&wc);  // registered once per process; later calls fail harmlessly
}

// Case-insensitive, so a spec naming "button" or "Edit" still gets its subclass.
bool IsClass(const wchar_t* windowClass, const wchar_t* name) {
  return windowClass != nullptr && ::lstrcmpiW(windowClass, name) == 0;
}

// A group box paints its frame and caption only and leaves its inside to the window behind it,
// which leaves the box out of its own painting (WS_CLIPCHILDREN): the inside would keep whatever
// was there (black). It gets the window's background here.
LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR) {
  if (message == WM_ERASEBKGND) {
    RECT inside{};
    ::GetClientRect(frame, &inside);
    // For controls added by Add, the parent is a form window, whose class brush is COLOR_BTNFACE.
    const auto brush =
        reinterpret_cast<HBRUSH>(::GetClassLongPtrW(::GetParent(frame), GCLP_HBRBACKGROUND));
    ::FillRect(reinterpret_cast<HDC>(wParam), &inside, brush);
    // Nonzero tells the system the background is erased, so no default erase follows.
    return TRUE;
  }
  // WM_NCDESTROY is the last message a window gets, so the subclass is removed just before the
  // window goes.
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(frame, &FrameProc, 0);
  return ::DefSubclassProc(frame, message, wParam, lParam);
}

// A multi-line box keeps every key for itself, Tab included. Here Tab moves on as everywhere else
// in the form, and Ctrl+Tab types the tab: inserted when the key goes down, and the character the
// key may bring afterwards is dropped.
LRESULT CALLBACK TextBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR) {
  // The high bit of GetKeyState is set while Ctrl is down.
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = ::DefSubclassProc(box, message, wParam, lParam);
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      // The MSG may be null. Only plain Tab loses the want-tab and want-all-keys bits; with Ctrl
      // held the default code stays and the box receives the key.
      if (key != nullptr && key->wParam == VK_TAB && !control &&
          (key->message == WM_KEYDOWN || key->message == WM_CHAR)) {
        code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
      }
      return code;
    }
    case WM_KEYDOWN:
      if (wParam == VK_TAB && control) {
        // A read-only box swallows Ctrl+Tab without inserting anything.
        if ((::GetWindowLongW(box, GWL_STYLE) & ES_READONLY) == 0) {
          ::SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
        }
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == L'\t' && control) return 0;
      break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(box, &TextBoxProc, 0);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(box, message, wParam, lParam);
}

}  // namespace

// MulDiv rounds. Example at 144 dpi: 100 form pixels become 150 screen pixels, and ScaleToForm
// turns 150 back into 100.
int ScaleToScreen(int formPixels) { return ::MulDiv(formPixels, ScreenDpi(), kFormDpi); }
int ScaleToForm(int screenPixels) { return ::MulDiv(screenPixels, kFormDpi, ScreenDpi()); }

FormWindow::FormWindow(Win32Runtime& runtime, FormOptions options)
    : runtime_(runtime), form_(options.form), font_(CreateGuiFont()) {
  RegisterFormClass(options.windowClass, &FormWindow::WindowProc);
  const Place& o = options.outer;
  // A negative x puts both x and y at CW_USEDEFAULT, since Windows ignores y when x is
  // CW_USEDEFAULT. `this` goes in as the creation parameter that WindowProc stores at WM_NCCREATE.
  window_ = ::CreateWindowExW(
      0, options.windowClass, options.caption.c_str(), options.style | WS_CLIPCHILDREN,
      o.x < 0 ? CW_USEDEFAULT : ScaleToScreen(o.x), o.x < 0 ? CW_USEDEFAULT : ScaleToScreen(o.y),
      ScaleToScreen(o.width), ScaleToScreen(o.height), nullptr, nullptr,
      ::GetModuleHandleW(nullptr), this);
  // The form is registered with the runtime only when the window exists, matching the unregister
  // at WM_DESTROY.
  if (window_ != nullptr) runtime_.RegisterForm(form_, window_);
}

FormWindow::~FormWindow() {
  if (window_ != nullptr) ::DestroyWindow(window_);  // WM_DESTROY unregisters it
}

HWND FormWindow::Add(const ControlSpec& spec) {
  if (window_ == nullptr) return nullptr;
  const Place& p = spec.place;
  // WS_CLIPSIBLINGS keeps overlapping controls from painting over each other, since Add stacks
  // them in creation order.
  DWORD style = spec.style | WS_CHILD | WS_CLIPSIBLINGS;
  if (spec.visible) style |= WS_VISIBLE;
  if (spec.oneLine) style |= SS_LEFTNOWORDWRAP;
  HWND control = ::CreateWindowExW(
      spec.exStyle, spec.windowClass, spec.text.c_str(), style, ScaleToScreen(p.x),
      ScaleToScreen(p.y), ScaleToScreen(p.width), ScaleToScreen(p.height), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(DialogItemId(spec.id))),
      ::GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) return nullptr;
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // Later controls lie above earlier ones, as the form stacks them.
  ::SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (IsClass(spec.windowClass, L"BUTTON") && (style & BS_TYPEMASK) == BS_GROUPBOX) {
    ::SetWindowSubclass(control, &FrameProc, 0, 0);
  }
  if (IsClass(spec.windowClass, L"EDIT") && (style & ES_MULTILINE) != 0) {
    ::SetWindowSubclass(control, &TextBoxProc, 0, 0);
  }
  // The subclass goes in before the fitting font, so every later WM_SETTEXT refits too. `this` is
  // stored as subclass data; the destructor destroys the window and its children, so the labels go
  // first.
  if (spec.oneLine) {
    ::SetWindowSubclass(control, &OneLineProc, 0, reinterpret_cast<DWORD_PTR>(this));
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontToFit(control)), FALSE);
  }
  return control;
}

HWND FormWindow::Control(ControlId id) const {
  return window_ != nullptr ? ::GetDlgItem(window_, DialogItemId(id)) : nullptr;
}

// Each listed control goes to the bottom in turn, which leaves them in list order beneath every
// unlisted control. For {A, B, C}, the tab order runs A, B, C after the others.
void FormWindow::SetTabOrder(std::span<const ControlId> order) {
  for (const ControlId id : order) {
    if (HWND control = Control(id)) {
      ::SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

LRESULT CALLBACK FormWindow::OneLineProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR form) {
  if (message == WM_SETTEXT) {
    // The text is stored first, so the fit is measured against the new text. The font is only
    // resent, with a redraw, when the fit differs.
    const LRESULT result = ::DefSubclassProc(label, message, wParam, lParam);
    HFONT fit = reinterpret_cast<FormWindow*>(form)->FontToFit(label);
    if (reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)) != fit) {
      ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(fit), TRUE);
    }
    return result;
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(label, &OneLineProc, 0);
  return ::DefSubclassProc(label, message, wParam, lParam);
}

HFONT FormWindow::FontToFit(HWND label) {
  // One extra character leaves room for the terminator. The string is then cut to the count
  // actually copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(label)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
  RECT room{};
  ::GetClientRect(label, &room);
  LOGFONTW shape{};
  ::GetObjectW(font_.get(), sizeof shape, &shape);
  // An lfHeight of 0 means the default height, taken here as 12 form pixels. The sign of a nonzero
  // height is kept at 847, because negative means character height.
  const int full = shape.lfHeight != 0 ? std::abs(shape.lfHeight) : ScaleToScreen(12);
  // The floor is 8 form pixels, or the full size if that is already smaller. At 96 dpi with a full
  // size of 15, the sizes 15 down to 8 are tried.
  const int smallest = std::min(full, ScaleToScreen(8));
  HDC dc = ::GetDC(label);
  if (dc == nullptr) return font_.get();
  HFONT fit = font_.get();
  // Smaller fonts are cached by pixel height in smallerFonts_, shared by all labels of the form.
  // When nothing fits, the smallest size tried is returned. When a font cannot be created, the
  // previous one is kept.
  for (int pixels = full; pixels >= smallest; --pixels) {
    if (pixels < full) {
      auto& font = smallerFonts_[pixels];
      if (!font) {
        shape.lfHeight = shape.lfHeight < 0 ? -pixels : pixels;
        shape.lfWidth = 0;
        font.reset(::CreateFontIndirectW(&shape));
      }
      if (!font) break;
      fit = font.get();
    }
    HGDIOBJ old = ::SelectObject(dc, fit);
    RECT need{};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    // Only the width is compared, since the text is drawn on a single line.
    if (need.right - need.left <= room.right - room.left) break;
  }
  ::ReleaseDC(label, dc);
  return fit;
}

void FormWindow::OnClick(ControlId id, std::function<void()> handler) {
  // One handler per control: a later call replaces the earlier one.
  clicks_[DialogItemId(id)] = std::move(handler);
}

void FormWindow::OnNotify(ControlId id, std::function<LRESULT(NMHDR&)> handler) {
  notifications_[DialogItemId(id)] = std::move(handler);
}

void FormWindow::OnTimer(ControlId timer, std::function<void()> handler) {
  // Timers are keyed by the same number as the control's dialog item id, which is the id SetTimer
  // is given.
  timers_[static_cast<UINT_PTR>(DialogItemId(timer))] = std::move(handler);
}

void FormWindow::OnClose(std::function<void()> handler) { close_ = std::move(handler); }

void FormWindow::SetTextColor(ControlId label, COLORREF color) {
  colors_[DialogItemId(label)] = color;
}

void FormWindow::SetCursor(ControlId label, const wchar_t* cursor) {
  cursors_[DialogItemId(label)] = cursor;
}

LRESULT CALLBACK FormWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the creation parameters. Messages that come before it find no pointer and
  // go straight to DefWindowProcW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  if (form->window_ == nullptr) form->window_ = window;  // messages before CreateWindowEx returns
  return form->Handle(message, wParam, lParam);
}

LRESULT FormWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int item = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      // EN_CHANGE from any control this form has is passed to the runtime, and default processing
      // still follows.
      if (code == EN_CHANGE) {
        if (const std::optional<ControlId> edit = ControlOfItem(form_, item)) {
          runtime_.EditChanged(*edit);
        }
        break;
      }
      // A label's STN_CLICKED comes when the mouse button is pressed on it.
      if ((code == BN_CLICKED || code == STN_CLICKED) && lParam != 0) {
        const auto it = clicks_.find(item);
        if (it != clicks_.end() && ::IsWindowEnabled(reinterpret_cast<HWND>(lParam))) {
          it->second();
          return 0;
        }
      }
      break;
    }
    case WM_NOTIFY: {
      auto& header = *reinterpret_cast<NMHDR*>(lParam);
      const auto it = notifications_.find(static_cast<int>(header.idFrom));
      if (it != notifications_.end()) return it->second(header);
      break;
    }
    case WM_TIMER: {
      const auto it = timers_.find(wParam);
      if (it != timers_.end()) {
        it->second();
        return 0;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      auto* dc = reinterpret_cast<HDC>(wParam);
      const int item = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      const auto color = colors_.find(item);
      ::SetTextColor(dc, color != colors_.end() ? color->second : RGB(0, 0, 0));
      // Labels paint the window's own background behind their text: a hollow brush would leave
      // the old caption under a new one.
      ::SetBkMode(dc, TRANSPARENT);
      // The returned brush matches the class background, so the labels blend with the form.
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR: {
      const int item = ::GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
      const auto cursor = cursors_.find(item);
      // The custom cursor applies only over the control's client area; borders and other hit-test
      // areas keep the default.
      if (cursor != cursors_.end() && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, cursor->second));
        return TRUE;
      }
      break;
    }
    case WM_ACTIVATE:
      // As a dialog box does: the focus goes back to its control, or at first to the first one.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        focus_ = focus != nullptr && ::IsChild(window_, focus) ? focus : nullptr;
      } else if (HIWORD(wParam) == 0) {
        HWND target = focus_;
        if (target == nullptr || !::IsChild(window_, target) || !::IsWindowEnabled(target) ||
            !::IsWindowVisible(target)) {
          target = ::GetNextDlgTabItem(window_, nullptr, FALSE);
        }
        // Focus only goes to a control with WS_TABSTOP; otherwise default activation handling
        // runs.
        if (target != nullptr && (::GetWindowLongW(target, GWL_STYLE) & WS_TABSTOP) != 0) {
          ::SetFocus(target);
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      // With a handler, the default close, which destroys the window, is skipped, and the handler
      // decides what happens.
      if (close_) {
        close_();
        return 0;
      }
      break;
    case WM_DESTROY:
      // Every timer that has a handler is killed, whether or not it was ever started.
      for (const auto& [timer, handler] : timers_) ::KillTimer(window_, timer);
      runtime_.UnregisterForm(form_);
      destroyTold_ = true;
      break;
    case WM_NCDESTROY: {
      // After this, window_ is null, so Add and Control return null and the destructor skips
      // DestroyWindow. The cleared user data sends any later message straight to DefWindowProcW.
      HWND window = window_;
      window_ = nullptr;
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return ::DefWindowProcW(window, message, wParam, lParam);
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace quorvel::win
