#include "win/form_window.h"

#include "win/control_ids.h"
#include "win/win32_runtime.h"

namespace quorvel::win {
namespace {

int ScreenDpi() {
  static const int dpi = [] {
    HDC screen = ::GetDC(nullptr);
    const int value = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return dpi;
}

// The system's message font (what dialogs use), scaled for the screen's dpi.
HFONT CreateGuiFont() {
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
  wc.hIcon = ::LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  wc.hIconSm = static_cast<HICON>(::LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), 0));
  wc.lpszClassName = name;
  ::RegisterClassExW(&wc);  // registered once per process; later calls fail harmlessly
}

}  // namespace

int ScaleToScreen(int formPixels) { return ::MulDiv(formPixels, ScreenDpi(), 96); }
int ScaleToForm(int screenPixels) { return ::MulDiv(screenPixels, 96, ScreenDpi()); }

FormWindow::FormWindow(Win32Runtime& runtime, FormOptions options)
    : runtime_(runtime), form_(options.form), font_(CreateGuiFont()) {
  RegisterFormClass(options.windowClass, &FormWindow::WindowProc);
  const Place& o = options.outer;
  window_ = ::CreateWindowExW(
      0, options.windowClass, options.caption.c_str(), options.style | WS_CLIPCHILDREN,
      o.x < 0 ? CW_USEDEFAULT : ScaleToScreen(o.x), o.x < 0 ? CW_USEDEFAULT : ScaleToScreen(o.y),
      ScaleToScreen(o.width), ScaleToScreen(o.height), nullptr, nullptr,
      ::GetModuleHandleW(nullptr), this);
  if (window_ != nullptr) runtime_.RegisterForm(form_, window_);
}

FormWindow::~FormWindow() {
  if (window_ != nullptr) ::DestroyWindow(window_);  // WM_DESTROY unregisters it
}

HWND FormWindow::Add(const ControlSpec& spec) {
  if (window_ == nullptr) return nullptr;
  const Place& p = spec.place;
  DWORD style = spec.style | WS_CHILD | WS_CLIPSIBLINGS;
  if (spec.visible) style |= WS_VISIBLE;
  HWND control = ::CreateWindowExW(
      spec.exStyle, spec.windowClass, spec.text.c_str(), style, ScaleToScreen(p.x),
      ScaleToScreen(p.y), ScaleToScreen(p.width), ScaleToScreen(p.height), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(DialogItemId(spec.id))),
      ::GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) return nullptr;
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // Later controls lie above earlier ones, as the form stacks them.
  ::SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return control;
}

HWND FormWindow::Control(ControlId id) const {
  return window_ != nullptr ? ::GetDlgItem(window_, DialogItemId(id)) : nullptr;
}

void FormWindow::OnClick(ControlId id, std::function<void()> handler) {
  clicks_[DialogItemId(id)] = std::move(handler);
}

void FormWindow::OnNotify(ControlId id, std::function<LRESULT(NMHDR&)> handler) {
  notifications_[DialogItemId(id)] = std::move(handler);
}

void FormWindow::OnTimer(ControlId timer, std::function<void()> handler) {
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
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR: {
      const int item = ::GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
      const auto cursor = cursors_.find(item);
      if (cursor != cursors_.end() && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, cursor->second));
        return TRUE;
      }
      break;
    }
    case WM_CLOSE:
      if (close_) {
        close_();
        return 0;
      }
      break;
    case WM_DESTROY:
      for (const auto& [timer, handler] : timers_) ::KillTimer(window_, timer);
      runtime_.UnregisterForm(form_);
      destroyTold_ = true;
      break;
    case WM_NCDESTROY: {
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
