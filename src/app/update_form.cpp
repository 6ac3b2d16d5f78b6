/*
 * Holds the update window's controls as one constant table and answers lookups on it.
 * UpdateFormControl finds a control by role with a linear search. PlaceInWindow walks a control's
 * chain of parent frames, adding each frame's offset to give its place in the client area.
 */
#include "app/update_form.h"

#include <array>
#include <stdexcept>

namespace quorvel {
namespace {

using enum ControlKind;
using U = UpdateCtl;

// Sized by the roles: a role left out leaves a default entry behind, which the form's test finds.
constexpr std::array<UpdateControlDescription, static_cast<std::size_t>(UpdateCtl::kCount)>
    kControls = {{
        {U::Frame, "分组框1", Frame, {8, 33, 416, 95}},
        {U::FiguresFrame, "分组框2", Frame, {8, 39, 400, 48}, {}, U::Frame},
        {U::ProgressBar, "进度条1", ProgressBar, {8, 15, 400, 16}, {}, U::Frame},
        {U::Headline, "透明标签4", Label, {8, 0, 256, 32}},
        {U::FileSizeCaption, "标签1", Label, {24, 80, 48, 32}, "软件大小"},
        {U::FileSize, "透明标签1", Figure, {80, 80, 56, 32}, "0KB"},
        {U::ReceivedCaption, "标签3", Label, {136, 8, 48, 32}, "已下载", U::FiguresFrame},
        {U::Received, "透明标签2", Figure, {189, 8, 48, 33}, "1", U::FiguresFrame},
        {U::SpeedCaption, "标签4", Label, {248, 8, 48, 32}, "当前速度", U::FiguresFrame},
        {U::Speed, "透明标签3", Figure, {303, 7, 56, 34}, "1", U::FiguresFrame},
        {U::ProgressTimer, "时钟1", Timer, {}, {}, {}, UpdateEvent::Tick},
        {U::FiguresTimer, "时钟2", Timer, {}, {}, {}, UpdateEvent::Tick},
        {U::FirstFiguresTimer, "时钟3", Timer, {}, {}, {}, UpdateEvent::Tick},
    }};

}  // namespace

std::span<const UpdateControlDescription> UpdateFormControls() { return kControls; }

const UpdateControlDescription& UpdateFormControl(UpdateCtl role) {
  for (const UpdateControlDescription& control : kControls) {
    if (control.role == role) return control;
  }
  // A role the table lacks throws std::out_of_range, so a caller never gets a made-up entry.
  throw std::out_of_range("no such control on the update form");
}

ControlPlace PlaceInWindow(const UpdateControlDescription& control) {
  ControlPlace place = control.place;
  // For example, Received sits at (189, 8) in FiguresFrame, which sits at (8, 39) in Frame, which
  // sits at (8, 33). That gives (205, 80) in the window. The loop ends at a control without a
  // parent.
  for (std::optional<UpdateCtl> parent = control.parent; parent;
       parent = UpdateFormControl(*parent).parent) {
    place.x += UpdateFormControl(*parent).place.x;
    place.y += UpdateFormControl(*parent).place.y;
  }
  return place;
}

}  // namespace quorvel
