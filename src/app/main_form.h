#pragma once
// MainWindow as data: the window's title and size, and every control's role, form name, kind,
// place and size at 96 dpi, caption, colour and pointer, in the order the shells create them
// (which is also their stacking order), which handler of MainWindowLogic its event calls and what
// is particular to it (its columns, a fitted font, wrapping anywhere …), the help text and the
// default header text. Both shells build their widgets from it; each keeps only how a kind of
// control and each particular is made in its toolkit, and hands every event to
// MainWindowLogic::OnEvent. UpdateWindow's description (app/update_form.h) uses the same kinds
// and places.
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
  constexpr bool operator==(const ControlPlace&) const = default;
};

// A top window: its title and its outer place and size, frame and title bar included.
struct WindowDescription {
  std::string_view title;  // UTF-8
  ControlPlace outer;      // x < 0: where the system puts a new window
};

// What a control's event calls in MainWindowLogic (MainWindowLogic::OnEvent). The event is the
// kind's own: a press on a label, a button's click, a click in the list, a timer's tick.
enum class MainEvent : std::uint8_t {
  None,
  ChooseAddress,  // OnChooseAddress(role)
  ShowHelp,       // OnShowHelp
  HideHelp,       // OnHideHelp
  Save,           // OnSave
  Submit,         // OnSubmit
  ListClick,      // OnListClick, also for a click on empty space (which deselects)
  StatusTimer,    // OnStatusTimer
};

struct ListColumnDescription {
  std::string_view title;  // UTF-8
  int width = 0;           // at 96 dpi
};

struct ControlDescription {
  MainCtl role;
  std::string_view name;  // the form's name (UTF-8): the widget's objectName
  ControlKind kind;
  ControlPlace place;
  std::string_view caption = {};  // UTF-8, CR LF breaks lines; a text box's first text
  std::uint32_t color = kBlack;
  Pointer pointer = Pointer::Arrow;
  bool visible = true;
  MainEvent event = MainEvent::None;
  std::span<const ListColumnDescription> columns = {};  // a list's
  // A label whose text wraps, in a font that shrinks until all of it fits: the form was drawn
  // for a smaller default font, with which the last lines would fall off the bottom.
  bool fitFontToText = false;
  // A label that paints its background: it covers other controls while it shows.
  bool opaque = false;
  // A text box that breaks lines anywhere, not only between words: a rule is one long "word",
  // whose layout at word boundaries grows with the square of its length.
  bool wrapAnywhere = false;
  // A label whose caption the publisher's address follows.
  bool withPublisherSite = false;
};

inline constexpr WindowDescription kMainWindow{"Quorvel", {-1, -1, 640, 480}};

// The controls in creation order, the timer last; one for each role of MainCtl.
std::span<const ControlDescription> MainFormControls();
// The columns of MainCtl::LinkList (LinkColumn order).
std::span<const ListColumnDescription> LinkListColumns();
// UTF-8, CR LF line breaks: the captions of MainCtl::HelpPanel and MainCtl::DefaultHeaders.
std::string_view MainHelpText();
std::string_view DefaultHeaderText();

// The control of the form in MainFormControls().
const ControlDescription& MainFormControl(MainCtl role);

}  // namespace quorvel
