#pragma once
// Controls are addressed by their form names. Each window has its own enum; a ControlId names a
// control of either window. The Qt widgets carry the same names as their objectName.
#include <cstdint>
#include <string_view>

namespace quorvel {

enum class Form : std::uint8_t { Main, Update };

// MainWindow's controls.
enum class MainCtl : std::uint8_t {
  超级列表框1,
  编辑框1,
  编辑框2,
  编辑框3,
  编辑框4,
  编辑框5,
  编辑框6,
  编辑框7,
  编辑框8,
  编辑框9,
  编辑框10,
  标签1,
  标签2,
  标签3,
  标签4,
  标签5,
  标签6,
  标签7,
  标签8,
  标签9,
  标签10,
  标签11,
  标签12,
  标签13,
  标签14,
  标签15,
  按钮1,
  时钟1,
};

// UpdateWindow's controls.
enum class UpdateCtl : std::uint8_t {
  透明标签1,
  透明标签2,
  透明标签3,
  透明标签4,
  标签1,
  标签3,
  标签4,
  分组框1,
  分组框2,
  进度条1,
  时钟1,
  时钟2,
  时钟3,
};

struct ControlId {
  Form form;
  std::uint8_t index;

  constexpr ControlId(MainCtl c) : form(Form::Main), index(static_cast<std::uint8_t>(c)) {}
  constexpr ControlId(UpdateCtl c) : form(Form::Update), index(static_cast<std::uint8_t>(c)) {}
  constexpr bool operator==(const ControlId&) const = default;
};

// The form name in UTF-8, as the widgets' objectName.
std::string_view FormName(ControlId id);

}  // namespace quorvel
