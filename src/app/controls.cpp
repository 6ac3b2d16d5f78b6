/*
 * Translates between a control's role and its form name by scanning the form's description table;
 * no form description is indexed directly.
 */
#include "app/controls.h"

#include <stdexcept>

#include "app/main_form.h"
#include "app/update_form.h"

namespace quorvel {
namespace {

template <typename Description>
std::optional<ControlId> Named(std::span<const Description> controls, std::string_view name) {
  for (const Description& control : controls) {
    if (control.name == name) return ControlId(control.role);
  }
  return std::nullopt;
}

}  // namespace

std::string_view FormName(ControlId id) {
  // Any form other than Main is read as the update form; an index that names no main-form control
  // makes MainFormControl throw out_of_range.
  if (id.form == Form::Main) return MainFormControl(static_cast<MainCtl>(id.index)).name;
  return UpdateFormControl(static_cast<UpdateCtl>(id.index)).name;
}

std::optional<ControlId> ControlNamed(Form form, std::string_view name) {
  return form == Form::Main ? Named(MainFormControls(), name) : Named(UpdateFormControls(), name);
}

}  // namespace quorvel
