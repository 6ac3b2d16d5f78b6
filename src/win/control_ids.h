#pragma once
// Every control of both forms is a child window whose dialog item id is fixed by its role, so the
// program and the tests (which drive the real quorvel.exe from another process) find a control by
// its form name with GetDlgItem. Timers use the same numbers as their SetTimer ids.
#include <optional>
#include <string_view>

#include "app/controls.h"

namespace quorvel::win {

inline constexpr int kMainItemBase = 1000;
inline constexpr int kUpdateItemBase = 2000;
inline constexpr int kMainControlCount = static_cast<int>(MainCtl::StatusTimer) + 1;
inline constexpr int kUpdateControlCount = static_cast<int>(UpdateCtl::FirstFiguresTimer) + 1;

// The windows' class names, by which a test finds the top windows of the program's process.
inline constexpr const wchar_t* kMainWindowClass = L"QuorvelMainWindow";
inline constexpr const wchar_t* kUpdateWindowClass = L"QuorvelUpdateWindow";

constexpr int DialogItemId(ControlId id) {
  return (id.form == Form::Main ? kMainItemBase : kUpdateItemBase) + id.index;
}

// The control a dialog item id of `form` names; nothing for an id the form does not have.
constexpr std::optional<ControlId> ControlOfItem(Form form, int item) {
  if (form == Form::Main) {
    if (item < kMainItemBase || item >= kMainItemBase + kMainControlCount) return std::nullopt;
    return ControlId(static_cast<MainCtl>(item - kMainItemBase));
  }
  if (item < kUpdateItemBase || item >= kUpdateItemBase + kUpdateControlCount) return std::nullopt;
  return ControlId(static_cast<UpdateCtl>(item - kUpdateItemBase));
}

// The dialog item id of the control `form` names `formName` (UTF-8, as FormName gives it).
inline std::optional<int> DialogItemIdByName(Form form, std::string_view formName) {
  const int count = form == Form::Main ? kMainControlCount : kUpdateControlCount;
  const int base = form == Form::Main ? kMainItemBase : kUpdateItemBase;
  for (int item = base; item < base + count; ++item) {
    const std::optional<ControlId> id = ControlOfItem(form, item);
    if (id && FormName(*id) == formName) return item;
  }
  return std::nullopt;
}

}  // namespace quorvel::win
