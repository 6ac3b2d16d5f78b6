#include "win/update_window.h"

#include "app/update_form.h"
#include "win/control_ids.h"
#include "win/form_window.h"
#include "win/message_loop.h"
#include "win/win32_runtime.h"
#include "win/win_text.h"

namespace quorvel::win {
namespace {

constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;

// A figure stays on one line. Its label reaches to the next caption on its line, or else to its
// frame's inner edge: the room the form leaves it; a figure wider still gets a smaller font.
int FigureRight(const UpdateControlDescription& figure) {
  const ControlPlace place = PlaceInWindow(figure);
  int right = figure.parent ? PlaceInWindow(UpdateFormControl(*figure.parent)).x +
                                  UpdateFormControl(*figure.parent).place.width - 4
                            : kUpdateWindowOuter.width;
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.kind != ControlKind::Label) continue;
    const ControlPlace other = PlaceInWindow(c);
    const bool sameLine = other.y < place.y + place.height && place.y < other.y + other.height;
    if (sameLine && other.x > place.x && other.x < right) right = other.x;
  }
  return right;
}

// The form nests the bar and the figures in the two group boxes; here they are the window's own
// children at the same places, because a group box hands its children's messages to nobody.
ControlSpec Spec(const UpdateControlDescription& c) {
  const ControlPlace p = PlaceInWindow(c);
  ControlSpec spec{.id = c.role, .place = {p.x, p.y, p.width, p.height}};
  switch (c.kind) {
    case ControlKind::Frame:
      spec.windowClass = L"BUTTON";
      spec.style = BS_GROUPBOX;
      break;
    case ControlKind::ProgressBar:
      spec.windowClass = PROGRESS_CLASSW;
      break;
    case ControlKind::Figure:
      spec.place.width = FigureRight(c) - p.x;
      spec.oneLine = true;
      [[fallthrough]];
    default:
      spec.text = Wide(c.caption);
      spec.style = kLabel;
      break;
  }
  return spec;
}

}  // namespace

std::unique_ptr<FormWindow> MakeUpdateForm(Win32Runtime& runtime) {
  auto form = std::make_unique<FormWindow>(
      runtime, FormOptions{.form = Form::Update,
                           .windowClass = kUpdateWindowClass,
                           .caption = Wide(kUpdateWindowTitle),
                           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                           .outer = {.x = kUpdateWindowOuter.x,
                                     .y = kUpdateWindowOuter.y,
                                     .width = kUpdateWindowOuter.width,
                                     .height = kUpdateWindowOuter.height}});
  if (form->Destroyed()) return nullptr;
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.kind == ControlKind::Timer) continue;
    HWND control = form->Add(Spec(c));
    if (control != nullptr && c.kind == ControlKind::ProgressBar) {
      // A themed bar ignores PBM_SETBARCOLOR; this one keeps the classic look and its colour.
      ::SetWindowTheme(control, L"", L"");
      ::SendMessageW(control, PBM_SETRANGE32, 0, 100);
    }
  }
  return form;
}

void ShowUpdateWindowModal(Win32Runtime& runtime, UpdateWindowLogic& logic) {
  const std::unique_ptr<FormWindow> made = MakeUpdateForm(runtime);
  if (made == nullptr) {
    logic.OnWindowClosed();
    return;
  }
  FormWindow& form = *made;
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.kind != ControlKind::Timer) continue;
    form.OnTimer(c.role, [&logic, role = c.role] { logic.OnTimer(role); });
    runtime.SetTimerPeriod(c.role, kUpdateTimerPeriod);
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
