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
                            : kUpdateWindow.outer.width;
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
  auto form =
      std::make_unique<FormWindow>(runtime, FormOptions{.form = Form::Update,
                                                        .windowClass = kUpdateWindowClass,
                                                        .caption = Wide(kUpdateWindow.title),
                                                        .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                                        .outer = kUpdateWindow.outer});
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

namespace {

class ModalUpdateForm final : public ModalWindow {
 public:
  ModalUpdateForm(Win32Runtime& runtime, std::unique_ptr<FormWindow> form,
                  const std::function<void(UpdateCtl)>& event)
      : runtime_(runtime), form_(std::move(form)) {
    for (const UpdateControlDescription& c : UpdateFormControls()) {
      if (c.kind == ControlKind::Timer && c.event != UpdateEvent::None) {
        form_->OnTimer(c.role, [event, role = c.role] { event(role); });
      }
    }
  }

  void RunModal() override {
    HWND main = runtime_.FormWindow(Form::Main);
    const bool mainWasEnabled = main != nullptr && !::EnableWindow(main, FALSE);
    if (!form_->Destroyed()) {
      ::ShowWindow(form_->Handle(), SW_SHOW);
      ::SetForegroundWindow(form_->Handle());
      // Until the window has gone, or the program ends (WM_QUIT is handed on to the main loop).
      ProcessMessagesUntil([this] { return form_->Destroyed(); });
    }
    if (mainWasEnabled) ::EnableWindow(main, TRUE);
  }

  void Close() override {
    if (!form_->Destroyed()) ::SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
  }

 private:
  Win32Runtime& runtime_;
  const std::unique_ptr<FormWindow> form_;
};

}  // namespace

std::unique_ptr<ModalWindow> NewUpdateWindow(Win32Runtime& runtime,
                                             std::function<void(UpdateCtl)> event) {
  std::unique_ptr<FormWindow> form = MakeUpdateForm(runtime);
  if (form == nullptr) return nullptr;
  return std::make_unique<ModalUpdateForm>(runtime, std::move(form), event);
}

}  // namespace quorvel::win
