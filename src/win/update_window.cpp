#include "win/update_window.h"

#include "win/control_ids.h"
#include "win/form_window.h"
#include "win/message_loop.h"
#include "win/win32_runtime.h"
#include "win/win_text.h"

namespace quorvel::win {
namespace {

constexpr int kTimerPeriod = 1000;  // all three run from the moment the window exists
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;

ControlSpec Label(UpdateCtl id, Place place, const char* utf8) {
  return {.id = id, .text = Wide(utf8), .style = kLabel, .place = place};
}

// A figure stays on one line. Its label reaches to what follows it on the line (the next caption,
// the frame's edge), the room the form leaves it; a figure wider still gets a smaller font.
ControlSpec Figure(UpdateCtl id, Place place, int right, const char* utf8) {
  ControlSpec spec = Label(id, place, utf8);
  spec.place.width = right - place.x;
  spec.oneLine = true;
  return spec;
}

ControlSpec GroupBox(UpdateCtl id, Place place) {
  return {.id = id, .windowClass = L"BUTTON", .style = BS_GROUPBOX, .place = place};
}

// The form nests the bar and the figures in the two group boxes; here they are the window's own
// children at the same places, because a group box hands its children's messages to nobody.
constexpr Place Inside(Place frame, Place place) {
  return {frame.x + place.x, frame.y + place.y, place.width, place.height};
}

}  // namespace

std::unique_ptr<FormWindow> MakeUpdateForm(Win32Runtime& runtime) {
  auto form = std::make_unique<FormWindow>(
      runtime, FormOptions{.form = Form::Update,
                           .windowClass = kUpdateWindowClass,
                           .caption = Wide("发现新版本"),
                           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                           .outer = {.x = 50, .y = 50, .width = 430, .height = 140}});
  if (form->Destroyed()) return nullptr;
  constexpr Place kFrame{8, 33, 416, 95};
  constexpr Place kFigures = Inside(kFrame, {8, 39, 400, 48});
  // Frames first: what is made later lies above them.
  form->Add(GroupBox(UpdateCtl::Frame, kFrame));
  form->Add(GroupBox(UpdateCtl::FiguresFrame, kFigures));
  if (HWND bar = form->Add({.id = UpdateCtl::ProgressBar,
                            .windowClass = PROGRESS_CLASSW,
                            .place = Inside(kFrame, {8, 15, 400, 16})})) {
    // A themed bar ignores PBM_SETBARCOLOR; this one keeps the classic look and its colour.
    ::SetWindowTheme(bar, L"", L"");
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  }
  form->Add(Label(UpdateCtl::Headline, {8, 0, 256, 32}, ""));
  constexpr Place kReceivedCaption = Inside(kFigures, {136, 8, 48, 32});
  constexpr Place kSpeedCaption = Inside(kFigures, {248, 8, 48, 32});
  form->Add(Label(UpdateCtl::FileSizeCaption, {24, 80, 48, 32}, "软件大小"));
  form->Add(Figure(UpdateCtl::FileSize, {80, 80, 56, 32}, kReceivedCaption.x, "0KB"));
  form->Add(Label(UpdateCtl::ReceivedCaption, kReceivedCaption, "已下载"));
  form->Add(Figure(UpdateCtl::Received, Inside(kFigures, {189, 8, 48, 33}), kSpeedCaption.x, "1"));
  form->Add(Label(UpdateCtl::SpeedCaption, kSpeedCaption, "当前速度"));
  form->Add(Figure(UpdateCtl::Speed, Inside(kFigures, {303, 7, 56, 34}),
                   kFigures.x + kFigures.width - 4, "1"));
  return form;
}

void ShowUpdateWindowModal(Win32Runtime& runtime, UpdateWindowLogic& logic) {
  const std::unique_ptr<FormWindow> made = MakeUpdateForm(runtime);
  if (made == nullptr) {
    logic.OnWindowClosed();
    return;
  }
  FormWindow& form = *made;
  form.OnTimer(UpdateCtl::ProgressTimer, [&logic] { logic.OnProgressTimer(); });
  form.OnTimer(UpdateCtl::FiguresTimer, [&logic] { logic.OnFiguresTimer(); });
  form.OnTimer(UpdateCtl::FirstFiguresTimer, [&logic] { logic.OnFirstFiguresTimer(); });
  for (const UpdateCtl timer :
       {UpdateCtl::ProgressTimer, UpdateCtl::FiguresTimer, UpdateCtl::FirstFiguresTimer}) {
    runtime.SetTimerPeriod(timer, kTimerPeriod);
  }

  // The close comes from the download's thread: it is posted to the window, and the logic holds
  // it back once the window is gone.
  HWND window = form.Handle();
  logic.SetCloseWindow([window] { ::PostMessageW(window, WM_CLOSE, 0, 0); });
  logic.OnCreated();

  HWND main = runtime.FormWindow(Form::Main);
  const bool mainWasEnabled = main != nullptr && !::EnableWindow(main, FALSE);
  if (!form.Destroyed()) {
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    // Until the window has gone, or the program ends (WM_QUIT is handed on to the main loop).
    ProcessMessagesUntil([&form] { return form.Destroyed(); });
  }
  if (mainWasEnabled) ::EnableWindow(main, TRUE);
  logic.SetCloseWindow(nullptr);
  // Closed by the user, the failure or the program's end: a download still running stops, and
  // nothing is replaced or started afterwards.
  logic.OnWindowClosed();
}

}  // namespace quorvel::win
