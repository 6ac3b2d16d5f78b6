#include "app/controls.h"

#include <array>

namespace quorvel {
namespace {

// The form's names, in the order of the enumerators.

constexpr std::array<std::string_view, 28> kMainNames = {
    "超级列表框1", "编辑框1", "编辑框2", "编辑框3",  "编辑框4", "编辑框5", "编辑框6",
    "编辑框7",     "编辑框8", "编辑框9", "编辑框10", "标签1",   "标签2",   "标签3",
    "标签4",       "标签5",   "标签6",   "标签7",    "标签8",   "标签9",   "标签10",
    "标签11",      "标签12",  "标签13",  "标签14",   "标签15",  "按钮1",   "时钟1",
};
static_assert(kMainNames.size() == static_cast<std::size_t>(MainCtl::StatusTimer) + 1);

constexpr std::array<std::string_view, 13> kUpdateNames = {
    "透明标签1", "透明标签2", "透明标签3", "透明标签4", "标签1", "标签3", "标签4",
    "分组框1",   "分组框2",   "进度条1",   "时钟1",     "时钟2", "时钟3",
};
static_assert(kUpdateNames.size() == static_cast<std::size_t>(UpdateCtl::FirstFiguresTimer) + 1);

}  // namespace

std::string_view FormName(ControlId id) {
  return id.form == Form::Main ? kMainNames.at(id.index) : kUpdateNames.at(id.index);
}

std::optional<ControlId> ControlNamed(Form form, std::string_view name) {
  const auto find = [&](const auto& names) -> std::optional<ControlId> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return ControlId(form, static_cast<std::uint8_t>(i));
    }
    return std::nullopt;
  };
  return form == Form::Main ? find(kMainNames) : find(kUpdateNames);
}

}  // namespace quorvel
