#include "win/main_window.h"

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
  ControlSpec spec{.id = c.role,
                   .place = {c.place.x, c.place.y, c.place.width, c.place.height},
                   .visible = c.visible};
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
      spec.text = Wide(c.caption);
      spec.style = BS_PUSHBUTTON | WS_TABSTOP;
      break;
    default:  // a label: the main form has no other kind of window
      spec.text = Wide(c.role == MainCtl::HelpPanel ? MainHelpText() : c.caption);
      if (c.role == MainCtl::PublisherSite) spec.text += ToWide(publisherSite);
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

}  // namespace

MainWindow::MainWindow(Win32Runtime& runtime, MainWindowLogic& logic, const Text& publisherSite)
    : runtime_(runtime),
      logic_(logic),
      form_(runtime, {.form = Form::Main,
                      .windowClass = kMainWindowClass,
                      .caption = L"Quorvel",
                      .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                      .outer = {.x = -1, .y = -1, .width = 640, .height = 480}}) {
  Build(publisherSite);
}

MainWindow::~MainWindow() = default;

void MainWindow::Show() {
  ::ShowWindow(form_.Handle(), SW_SHOW);
  ::UpdateWindow(form_.Handle());
}

void MainWindow::Build(const Text& publisherSite) {
  for (const ControlDescription& c : MainFormControls()) {
    if (c.kind == ControlKind::Timer) continue;  // a form timer needs no window
    HWND control = form_.Add(Spec(c, publisherSite));
    if (control == nullptr) continue;
    if (c.role == MainCtl::LinkList) {
      ::SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                     LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
      int index = 0;
      for (const ListColumnDescription& column : LinkListColumns()) {
        AddColumn(control, index++, column.title, column.width);
      }
      runtime_.RegisterList(MainCtl::LinkList);
    } else if (c.role == MainCtl::DefaultHeaders) {
      ::SetWindowTextW(control, Wide(DefaultHeaderText()).c_str());
    } else if (c.role == MainCtl::HelpPanel) {
      FitHelpText(control);
    }
  }

  form_.SetTabOrder(kMainTabOrder);
  // The hidden boxes stay under 编辑框6.
  for (const MainCtl id : {MainCtl::DailyApi, MainCtl::WeeklyApi}) {
    ::SetWindowPos(form_.Control(id), HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // Boxes take any length: the default limit would cut a long page or rule typed or appended.
  for (const MainCtl id :
       {MainCtl::CollectRule, MainCtl::DefaultHeaders, MainCtl::ExtraHeaders, MainCtl::MainDomain,
        MainCtl::DailyApi, MainCtl::WeeklyApi, MainCtl::ApiAddress, MainCtl::CollectUrl,
        MainCtl::PageLog, MainCtl::SettingsBuffer}) {
    if (HWND edit = form_.Control(id)) ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  }

  for (const ControlDescription& c : MainFormControls()) {
    if (c.kind == ControlKind::Timer) continue;
    if (c.kind == ControlKind::Label && c.color != kBlack)
      form_.SetTextColor(c.role, ColorRef(c.color));
    if (const wchar_t* cursor = Cursor(c.pointer)) form_.SetCursor(c.role, cursor);
  }
  for (const MainCtl id : {MainCtl::ChooseWebmaster, MainCtl::ChooseDaily, MainCtl::ChooseWeekly}) {
    form_.OnClick(id, [this, id] { logic_.OnChooseAddress(id); });
  }
  form_.OnClick(MainCtl::HelpLink, [this] { logic_.OnShowHelp(); });
  form_.OnClick(MainCtl::HelpClose, [this] { logic_.OnHideHelp(); });
  form_.OnClick(MainCtl::SaveLink, [this] { logic_.OnSave(); });
  form_.OnClick(MainCtl::SubmitButton, [this] { logic_.OnSubmit(); });
  form_.OnTimer(MainCtl::StatusTimer, [this] { logic_.OnStatusTimer(); });
  form_.OnNotify(MainCtl::LinkList, [this](NMHDR& header) -> LRESULT {
    if (header.code == LVN_GETDISPINFOW) {
      runtime_.FillListCell(MainCtl::LinkList, *reinterpret_cast<NMLVDISPINFOW*>(&header));
    } else if (header.code == NM_CLICK) {
      logic_.OnListClick();  // also for a click on empty space, which deselects
    }
    return 0;
  });
  // Closing the window ends the message loop; the exit routine stops the workers before the
  // window goes.
  form_.OnClose([this] {
    ::ShowWindow(form_.Handle(), SW_HIDE);
    ::PostQuitMessage(0);
  });
}

void MainWindow::FitHelpText(HWND panel) {
  RECT bounds{};
  ::GetClientRect(panel, &bounds);
  const std::wstring text = Wide(MainHelpText());
  LOGFONTW shape{};
  ::GetObjectW(form_.Font(), sizeof shape, &shape);
  HDC dc = ::GetDC(panel);
  if (dc == nullptr) return;
  int pixels = shape.lfHeight < 0 ? -shape.lfHeight : ScaleToScreen(12);
  for (; pixels > 6; --pixels) {
    shape.lfHeight = -pixels;
    helpFont_.reset(::CreateFontIndirectW(&shape));
    HGDIOBJ old = ::SelectObject(dc, helpFont_.get());
    RECT need = bounds;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    if (need.bottom - need.top <= bounds.bottom - bounds.top) break;
  }
  ::ReleaseDC(panel, dc);
  if (helpFont_)
    ::SendMessageW(panel, WM_SETFONT, reinterpret_cast<WPARAM>(helpFont_.get()), FALSE);
}

}  // namespace quorvel::win
