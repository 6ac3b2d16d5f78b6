#pragma once
// Every control of both forms is a child window whose dialog item id is fixed by its role, so the
// program and the tests (which drive the real quorvel.exe from another process) find a control by
// its form name with GetDlgItem. Timers use the same numbers as their SetTimer ids.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/controls.h"

namespace quorvel::win {

inline constexpr int kMainItemBase = 1000;
inline constexpr int kUpdateItemBase = 2000;

// The windows' class names, by which a test finds the top windows of the program's process.
inline constexpr const wchar_t* kMainWindowClass = L"QuorvelMainWindow";
inline constexpr const wchar_t* kUpdateWindowClass = L"QuorvelUpdateWindow";

constexpr int ItemBase(Form form) { return form == Form::Main ? kMainItemBase : kUpdateItemBase; }
static_assert(kMainItemBase + ControlCount(Form::Main) <= kUpdateItemBase);

constexpr int DialogItemId(ControlId id) { return ItemBase(id.form) + id.index; }

// The control a dialog item id of `form` names; nothing for an id the form does not have. Every
// role up to the enum's count has one, so a control added at the end of its enum has its
// notifications (EN_CHANGE: the mirror of a single-line box) handled too.
constexpr std::optional<ControlId> ControlOfItem(Form form, int item) {
  const int index = item - ItemBase(form);
  if (index < 0 || index >= ControlCount(form)) return std::nullopt;
  return ControlId(form, static_cast<std::uint8_t>(index));
}

// The dialog item id of the control `form` names `formName` (UTF-8, as FormName gives it).
inline std::optional<int> DialogItemIdByName(Form form, std::string_view formName) {
  const std::optional<ControlId> id = ControlNamed(form, formName);
  if (!id) return std::nullopt;
  return DialogItemId(*id);
}

}  // namespace quorvel::win
