#pragma once
// UpdateWindow as data: the window's title and outer place, and every control's role, form name,
// kind, place and size at 96 dpi (inside its frame, where it has one), first caption and the
// handler its event calls, in the order the shells create them (frames first, so that what follows
// lies above them), the timers last. Both shells build the window from it, and shell/ runs it.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/main_form.h"

namespace quorvel {

// What a control's event calls in UpdateWindowLogic.
enum class UpdateEvent : std::uint8_t {
  None,
  Tick,  // a timer's tick: OnTimer(role)
};

struct UpdateControlDescription {
  UpdateCtl role;
  std::string_view name;  // the form's name (UTF-8): the widget's objectName
  ControlKind kind;       // Label, Figure, Frame, ProgressBar or Timer
  ControlPlace place;     // inside `parent`, or the window's client area without one
  std::string_view caption = {};
  std::optional<UpdateCtl> parent = {};
  UpdateEvent event = UpdateEvent::None;
};

inline constexpr WindowDescription kUpdateWindow{"发现新版本", {50, 50, 430, 140}};
// Every timer's period from the moment the window exists.
inline constexpr int kUpdateTimerPeriod = 1000;

std::span<const UpdateControlDescription> UpdateFormControls();
const UpdateControlDescription& UpdateFormControl(UpdateCtl role);
// The control's place in the window's client area: its own place moved by its frames'.
ControlPlace PlaceInWindow(const UpdateControlDescription& control);

}  // namespace quorvel
