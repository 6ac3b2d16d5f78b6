#pragma once
// Controls are addressed by their role. Each window has its own enum; a ControlId names a control
// of either window. The form's own names (编辑框5, 标签14, …) are part of the form descriptions
// (main_form.cpp, update_form.cpp): the widgets carry them as objectName and tests find widgets by
// them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

enum class Form : std::uint8_t { Main, Update };

// MainWindow's controls.
enum class MainCtl : std::uint8_t {
  LinkList,        // the links of a run: number, address, result
  ExtraHeaders,    // extra request header lines for every submission
  DefaultHeaders,  // the default header text, shown only
  CollectRule,     // collection rule (regular expression)
  PageLog,         // first the fetched page, then the reply log
  CollectUrl,      // collection page URL
  ApiAddress,      // the submission API address in use
  MainDomain,      // put before every captured address
  SettingsBuffer,  // hidden: the settings text while it is read or written
  DailyApi,        // hidden: the Xiongzhang daily address
  WeeklyApi,       // hidden: the Xiongzhang weekly address
  HelpLink,        // "帮助"
  HelpPanel,       // the help text
  HelpClose,       // "关闭" on the help panel
  CollectUrlCaption,
  ApiCaption,
  MainDomainCaption,
  ExtraHeadersCaption,
  DefaultHeadersCaption,
  CollectRuleCaption,
  SaveLink,         // "保存"
  ChooseWebmaster,  // "站长"
  ChooseDaily,      // "熊掌天"
  ChooseWeekly,     // "熊掌周"
  StatusLine,
  PublisherSite,  // hidden: "官方网址：" and the publisher's address
  SubmitButton,   // "提 交"
  StatusTimer,    // never started
  kCount,         // not a control: how many there are, so a role added above is counted
};

// UpdateWindow's controls.
enum class UpdateCtl : std::uint8_t {
  FileSize,
  Received,
  Speed,
  Headline,
  FileSizeCaption,
  ReceivedCaption,
  SpeedCaption,
  Frame,
  FiguresFrame,
  ProgressBar,
  ProgressTimer,      // progress bar
  FiguresTimer,       // size, amount and speed
  FirstFiguresTimer,  // the first figures right after the start
  kCount,             // not a control: how many there are, so a role added above is counted
};

// How many controls the form has: arrays and loops over a form's roles take their size from here.
constexpr int ControlCount(Form form) {
  return form == Form::Main ? static_cast<int>(MainCtl::kCount)
                            : static_cast<int>(UpdateCtl::kCount);
}

// The columns of MainCtl::LinkList.
enum LinkColumn : int { kNumberColumn = 0, kAddressColumn = 1, kResultColumn = 2 };

struct ControlId {
  Form form;
  std::uint8_t index;

  constexpr ControlId(MainCtl c) : form(Form::Main), index(static_cast<std::uint8_t>(c)) {}
  constexpr ControlId(UpdateCtl c) : form(Form::Update), index(static_cast<std::uint8_t>(c)) {}
  constexpr ControlId(Form f, std::uint8_t i) : form(f), index(i) {}
  constexpr bool operator==(const ControlId&) const = default;
};

// The order in which Tab moves through MainWindow: the list, the middle column from top to
// bottom, then the log. Labels take no focus; hidden boxes are skipped.
inline constexpr std::array<ControlId, 9> kMainTabOrder = {
    MainCtl::LinkList,     MainCtl::CollectRule,  MainCtl::DefaultHeaders,
    MainCtl::ExtraHeaders, MainCtl::MainDomain,   MainCtl::ApiAddress,
    MainCtl::CollectUrl,   MainCtl::SubmitButton, MainCtl::PageLog,
};

// The form name in UTF-8, as the widgets' objectName.
std::string_view FormName(ControlId id);
// The control of `form` with that form name; nothing for a name the form does not have.
std::optional<ControlId> ControlNamed(Form form, std::string_view name);

}  // namespace quorvel
