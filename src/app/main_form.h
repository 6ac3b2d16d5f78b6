#pragma once
// MainWindow as data: every control's role, form name, kind, place and size at 96 dpi, caption,
// colour and pointer, in the order the shells create them (which is also their stacking order),
// the link list's columns, the help text and the default header text. Both shells build their
// widgets from it; each keeps only how a kind of control is made in its toolkit. UpdateWindow's
// description (app/update_form.h) uses the same kinds and places.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/controls.h"

namespace quorvel {

enum class ControlKind : std::uint8_t {
  List,     // report-style list view
  TextBox,  // multi-line edit box
  LineBox,  // single-line edit box
  LogBox,   // read-only multi-line box for the page and the reply log
  Label,
  Button,
  Figure,  // a label showing one figure on one line (UpdateWindow)
  Frame,   // group box
  ProgressBar,
  Timer,  // not a widget; named like the form's controls
};

// A label's text colour, 0xRRGGBB.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0xFF0000;
inline constexpr std::uint32_t kGreen = 0x008000;
inline constexpr std::uint32_t kBlue = 0x0000FF;

// The mouse pointer over a clickable label.
enum class Pointer : std::uint8_t { Arrow, Hand, Help, Busy };

struct ControlPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlDescription {
  MainCtl role;
  std::string_view name;  // the form's name (UTF-8): the widget's objectName
  ControlKind kind;
  ControlPlace place;
  std::string_view caption = {};  // UTF-8; CR LF breaks lines
  std::uint32_t color = kBlack;
  Pointer pointer = Pointer::Arrow;
  bool visible = true;
};

struct ListColumnDescription {
  std::string_view title;  // UTF-8
  int width = 0;           // at 96 dpi
};

// The controls in creation order, the timer last. PublisherSite's caption is followed by the
// publisher's address.
std::span<const ControlDescription> MainFormControls();
// The columns of MainCtl::LinkList (LinkColumn order).
std::span<const ListColumnDescription> LinkListColumns();
// UTF-8, CR LF line breaks.
std::string_view MainHelpText();
std::string_view DefaultHeaderText();

// The control of the form in MainFormControls().
const ControlDescription& MainFormControl(MainCtl role);

}  // namespace quorvel
