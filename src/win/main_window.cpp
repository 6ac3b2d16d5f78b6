#include "win/main_window.h"

#include <algorithm>
#include <span>

#include "app/main_form.h"
#include "win/control_ids.h"
#include "win/win32_runtime.h"
#include "win/win_text.h"

namespace quorvel::win {
namespace {

constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
constexpr DWORD kTextBox = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP;
constexpr DWORD kLineBox = ES_AUTOHSCROLL | WS_TABSTOP;

constexpr DWORD kLogBox = ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_TABSTOP;

COLORREF ColorRef(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// One control of the form's description, as a Win32 child window.
ControlSpec Spec(const ControlDescription& c, const Text& publisherSite) {
  // A box's caption is its first text (the default header lines).
  ControlSpec spec{.id = c.role, .text = Wide(c.caption), .place = c.place, .visible = c.visible};
  const auto edit = [&spec](DWORD style) {
    spec.windowClass = L"EDIT";
    spec.style = style;
    spec.exStyle = WS_EX_CLIENTEDGE;
  };
  switch (c.kind) {
    case ControlKind::List:
      spec.windowClass = WC_LISTVIEWW;
      spec.style = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP;
      spec.exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::TextBox:
      edit(kTextBox);
      break;
    case ControlKind::LineBox:
      edit(kLineBox);
      break;
    case ControlKind::LogBox:
      edit(kLogBox);
      break;
    case ControlKind::Button:
      spec.windowClass = L"BUTTON";
      spec.style = BS_PUSHBUTTON | WS_TABSTOP;
      break;
    default:  // a label: the main form has no other kind of window
      if (c.withPublisherSite) spec.text += ToWide(publisherSite);
      spec.style = kLabel;
      break;
  }
  return spec;
}

const wchar_t* Cursor(Pointer pointer) {
  switch (pointer) {
    case Pointer::Hand:
      return IDC_HAND;
    case Pointer::Help:
      return IDC_HELP;
    case Pointer::Busy:
      return IDC_APPSTARTING;
    case Pointer::Arrow:
      break;
  }
  return nullptr;
}

void AddColumn(HWND list, int index, std::string_view utf8, int width) {
  std::wstring title = Wide(utf8);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.fmt = LVCFMT_LEFT;
  column.cx = ScaleToScreen(width);
  column.pszText = title.data();
  ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&column));
}

// SetTabOrder stacks the controls Tab goes through below all others. A control that the form puts
// at the very place of one of them, and makes before it, lay under it: it goes back there (the
// hidden address boxes under 编辑框6).
bool StaysUnderTabOrder(std::span<const ControlDescription> controls, std::size_t index) {
  const auto inTabOrder = [](MainCtl role) {
    return std::find(kMainTabOrder.begin(), kMainTabOrder.end(), ControlId(role)) !=
           kMainTabOrder.end();
  };
  const ControlDescription& control = controls[index];
  if (control.kind == ControlKind::Timer || inTabOrder(control.role)) return false;
  return std::any_of(controls.begin() + static_cast<std::ptrdiff_t>(index) + 1, controls.end(),
                     [&](const ControlDescription& later) {
                       return inTabOrder(later.role) && later.place == control.place;
                     });
}

}  // namespace

MainWindow::MainWindow(Win32Runtime& runtime, MainWindowLogic& logic, const Text& publisherSite)
    : runtime_(runtime),
      logic_(logic),
      form_(runtime, {.form = Form::Main,
                      .windowClass = kMainWindowClass,
                      .caption = Wide(kMainWindow.title),
                      .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                      .outer = kMainWindow.outer}) {
  Build(publisherSite);
}

MainWindow::~MainWindow() = default;

void MainWindow::Show() {
  ::ShowWindow(form_.Handle(), SW_SHOW);
  ::UpdateWindow(form_.Handle());
}

void MainWindow::Build(const Text& publisherSite) {
  const std::span<const ControlDescription> controls = MainFormControls();
  for (const ControlDescription& c : controls) {
    if (c.kind != ControlKind::Timer) Add(c, publisherSite);  // a form timer needs no window
    Connect(c);
  }
  form_.SetTabOrder(kMainTabOrder);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (StaysUnderTabOrder(controls, i)) {
      ::SetWindowPos(form_.Control(controls[i].role), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  // Closing the window ends the message loop; the exit routine stops the workers before the
  // window goes.
  form_.OnClose([this] {
    ::ShowWindow(form_.Handle(), SW_HIDE);
    ::PostQuitMessage(0);
  });
}

// One control of the form's description, made as Win32 makes its kind and its particulars.
void MainWindow::Add(const ControlDescription& c, const Text& publisherSite) {
  const ControlSpec spec = Spec(c, publisherSite);
  HWND control = form_.Add(spec);
  if (c.kind == ControlKind::Label && c.color != kBlack) {
    form_.SetTextColor(c.role, ColorRef(c.color));
  }
  if (const wchar_t* cursor = Cursor(c.pointer)) form_.SetCursor(c.role, cursor);
  if (control == nullptr) return;
  switch (c.kind) {
    case ControlKind::List: {
      ::SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                     LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
      int index = 0;
      for (const ListColumnDescription& column : c.columns) {
        AddColumn(control, index++, column.title, column.width);
      }
      // Its items are the run time's (LVS_OWNERDATA): the control asks for the texts it shows.
      runtime_.RegisterList(c.role);
      break;
    }
    case ControlKind::TextBox:
    case ControlKind::LineBox:
    case ControlKind::LogBox:
      // Boxes take any length: the default limit would cut a long page or rule typed or appended.
      ::SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
      break;
    default:
      break;
  }
  // Wrapping anywhere is Qt's remedy for its own layout: an edit box here breaks a word longer than
  // a line by itself. Every label paints its background here (FormWindow, WM_CTLCOLORSTATIC), an
  // opaque one too.
  if (c.fitFontToText) FitText(control, spec.text);
}

void MainWindow::Connect(const ControlDescription& c) {
  const MainCtl role = c.role;
  if (c.kind == ControlKind::List) {
    form_.OnNotify(role, [this, role, event = c.event](NMHDR& header) -> LRESULT {
      if (header.code == LVN_GETDISPINFOW) {
        runtime_.FillListCell(role, *reinterpret_cast<NMLVDISPINFOW*>(&header));
      } else if (header.code == NM_CLICK && event != MainEvent::None) {
        logic_.OnEvent(role);  // also for a click on empty space, which deselects
      }
      return 0;
    });
    return;
  }
  if (c.event == MainEvent::None) return;
  if (c.kind == ControlKind::Timer) {
    form_.OnTimer(role, [this, role] { logic_.OnEvent(role); });
  } else {  // a label's press (STN_CLICKED) or a button's click
    form_.OnClick(role, [this, role] { logic_.OnEvent(role); });
  }
}

void MainWindow::FitText(HWND label, const std::wstring& text) {
  RECT bounds{};
  ::GetClientRect(label, &bounds);
  LOGFONTW shape{};
  ::GetObjectW(form_.Font(), sizeof shape, &shape);
  HDC dc = ::GetDC(label);
  if (dc == nullptr) return;
  Font font;
  int pixels = shape.lfHeight < 0 ? -shape.lfHeight : ScaleToScreen(12);
  for (; pixels > 6; --pixels) {
    shape.lfHeight = -pixels;
    font.reset(::CreateFontIndirectW(&shape));
    HGDIOBJ old = ::SelectObject(dc, font.get());
    RECT need = bounds;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    if (need.bottom - need.top <= bounds.bottom - bounds.top) break;
  }
  ::ReleaseDC(label, dc);
  if (font) {
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    fittedFonts_.push_back(std::move(font));
  }
}

}  // namespace quorvel::win
