#include "win/main_window.h"

#include "win/control_ids.h"
#include "win/win32_runtime.h"
#include "win/win_text.h"

namespace quorvel::win {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

constexpr const char* kHelpText =
    "\r\n\r\n\r\n\r\n  帮助：\r\n\r\n  1.在采集网址框，填写您自己要提交网址的页面地址！\r\n\r\n  "
    "2.在百度API接口地址框，填写您自己的百度提交接口调用地址\r\n\r\n  "
    "3.在网址主域名框，填写您自己的网站主域名，也可以不用填写，如果您的网址已经有包含主域名，"
    "这里就不用填！\r\n\r\n  4.附加协议头可不填和post提交协议头没出错就不要改。\r\n\r\n  "
    "5.采集网址规则，更具自己网站代码来填！（.*?）第一个就是地址，这个是必须的";

constexpr const char* kDefaultHeaderText =
    "User-Agent: curl/7.12.1 \r\nHost: data.zz.baidu.com \r\nContent-Type: text/plain \r\n"
    "Content-Length: 83 ";

constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
constexpr DWORD kTextBox = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP;
constexpr DWORD kLineBox = ES_AUTOHSCROLL | WS_TABSTOP;

ControlSpec Label(MainCtl id, Place place, const char* utf8, bool visible = true) {
  return {.id = id, .text = Wide(utf8), .style = kLabel, .place = place, .visible = visible};
}

ControlSpec Edit(MainCtl id, Place place, DWORD style, bool visible = true) {
  return {.id = id,
          .windowClass = L"EDIT",
          .style = style,
          .exStyle = WS_EX_CLIENTEDGE,
          .place = place,
          .visible = visible};
}

void AddColumn(HWND list, int index, const char* utf8, int width) {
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
  HWND list = form_.Add({.id = MainCtl::LinkList,
                         .windowClass = WC_LISTVIEWW,
                         .style = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP,
                         .exStyle = WS_EX_CLIENTEDGE,
                         .place = {8, 8, 224, 424}});
  if (list != nullptr) {
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    AddColumn(list, 0, "id", 50);
    AddColumn(list, 1, "dizhi", 100);
    AddColumn(list, 2, "是否成功", 70);
    runtime_.RegisterList(MainCtl::LinkList);
  }

  form_.Add(Edit(MainCtl::CollectRule, {240, 8, 168, 80}, kTextBox));
  form_.Add(Label(MainCtl::CollectRuleCaption, {240, 72, 168, 16}, "采集网址规则"));
  HWND headers = form_.Add(Edit(MainCtl::DefaultHeaders, {240, 96, 168, 80}, kTextBox));
  if (headers != nullptr) ::SetWindowTextW(headers, Wide(kDefaultHeaderText).c_str());
  form_.Add(Label(MainCtl::DefaultHeadersCaption, {240, 160, 168, 16}, "默认post提交协议头"));
  form_.Add(Edit(MainCtl::ExtraHeaders, {240, 180, 168, 32}, kLineBox));
  form_.Add(Label(MainCtl::ExtraHeadersCaption, {240, 214, 168, 16}, "附加协议头可不填"));
  form_.Add(Edit(MainCtl::MainDomain, {240, 233, 168, 32}, kLineBox));
  form_.Add(Label(MainCtl::MainDomainCaption, {240, 268, 168, 16}, "网站主域名地址"));
  form_.Add(Edit(MainCtl::DailyApi, {240, 288, 168, 32}, kLineBox, false));
  form_.Add(Edit(MainCtl::WeeklyApi, {240, 288, 168, 32}, kLineBox, false));
  form_.Add(Edit(MainCtl::ApiAddress, {240, 288, 168, 32}, kLineBox));
  form_.Add(Label(MainCtl::ApiCaption, {234, 320, 70, 16}, "API接口地址"));
  form_.Add(Label(MainCtl::ChooseDaily, {306, 320, 38, 16}, "熊掌天"));
  form_.Add(Label(MainCtl::ChooseWeekly, {348, 320, 44, 16}, "熊掌周"));
  form_.Add(Label(MainCtl::ChooseWebmaster, {393, 320, 25, 16}, "站长"));
  form_.Add(Edit(MainCtl::CollectUrl, {236, 341, 176, 32}, kLineBox));
  form_.Add(Label(MainCtl::CollectUrlCaption, {240, 376, 168, 16}, "采集网址"));
  form_.Add(Label(MainCtl::HelpLink, {236, 400, 36, 32}, "帮助"));
  form_.Add({.id = MainCtl::SubmitButton,
             .windowClass = L"BUTTON",
             .text = Wide("提 交"),
             .style = BS_PUSHBUTTON | WS_TABSTOP,
             .place = {280, 400, 96, 32}});
  form_.Add(Label(MainCtl::SaveLink, {379, 398, 36, 32}, "保存"));
  form_.Add(Edit(MainCtl::PageLog, {416, 8, 208, 424},
                 ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_TABSTOP));
  form_.Add(Edit(MainCtl::SettingsBuffer, {568, 8, 56, 72}, kLineBox, false));
  HWND help = form_.Add(Label(MainCtl::HelpPanel, {120, 72, 416, 232}, kHelpText, false));
  if (help != nullptr) FitHelpText(help);
  form_.Add(Label(MainCtl::HelpClose, {488, 80, 40, 24}, "关闭", false));
  form_.Add(Label(MainCtl::StatusLine, {0, 432, 632, 18}, "标签"));
  form_.Add({.id = MainCtl::PublisherSite,
             .text = Wide("官方网址：") + ToWide(publisherSite),
             .style = kLabel,
             .place = {417, 435, 216, 24},
             .visible = false});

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

  for (const MainCtl id : {MainCtl::HelpLink, MainCtl::HelpClose, MainCtl::SaveLink,
                           MainCtl::ChooseWebmaster, MainCtl::PublisherSite}) {
    form_.SetTextColor(id, kRed);
  }
  form_.SetTextColor(MainCtl::ChooseDaily, kGreen);
  form_.SetTextColor(MainCtl::ChooseWeekly, kBlue);
  for (const MainCtl id : {MainCtl::ChooseWebmaster, MainCtl::ChooseDaily, MainCtl::ChooseWeekly}) {
    form_.SetCursor(id, IDC_HAND);
    form_.OnClick(id, [this, id] { logic_.OnChooseAddress(id); });
  }
  form_.SetCursor(MainCtl::HelpLink, IDC_HELP);
  form_.SetCursor(MainCtl::SaveLink, IDC_APPSTARTING);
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
  const std::wstring text = Wide(kHelpText);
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
