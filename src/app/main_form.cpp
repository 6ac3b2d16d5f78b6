/*
 * Describes the main window as one constant table: each entry gives a control's role, its form
 * name, its kind and place and, where it has them, its caption, color, pointer, visibility and
 * event, while the link list's columns come from a table of their own. The entries follow the
 * layout rather than the role order, so a role is found by scanning. DailyApi, WeeklyApi and
 * ApiAddress share one place, the first two hidden. The help and default header texts are also
 * handed out on their own, next to the table.
 */
#include "app/main_form.h"

#include <stdexcept>

namespace quorvel {
namespace {

using enum ControlKind;
using enum MainEvent;

// Header and width for each LinkColumn in order: 0 the number, 1 the address, 2 the result; the
// widths take 220 of the list's 224.
constexpr std::array<ListColumnDescription, 3> kColumns = {{
    {"id", 50},
    {"dizhi", 100},
    {"是否成功", 70},
}};
// Stops the build when a LinkColumn and this table disagree in count: the result column is the
// last one, so exactly kResultColumn + 1 = 3 headers are needed.
static_assert(kColumns.size() == kResultColumn + 1);

// The caption of HelpPanel, which stays hidden until opened and fits its font to this text; lines
// break with CR LF and four empty lines come first.
constexpr std::string_view kHelpText =
    "\r\n\r\n\r\n\r\n  帮助：\r\n\r\n  1.在采集网址框，填写您自己要提交网址的页面地址！\r\n\r\n  "
    "2.在百度API接口地址框，填写您自己的百度提交接口调用地址\r\n\r\n  "
    "3.在网址主域名框，填写您自己的网站主域名，也可以不用填写，如果您的网址已经有包含主域名，"
    "这里就不用填！\r\n\r\n  4.附加协议头可不填和post提交协议头没出错就不要改。\r\n\r\n  "
    "5.采集网址规则，更具自己网站代码来填！（.*?）第一个就是地址，这个是必须的";

// The caption of the DefaultHeaders box, which only shows it; CR LF separates the header lines,
// and each line keeps its trailing space.
constexpr std::string_view kDefaultHeaderText =
    "User-Agent: curl/7.12.1 \r\nHost: data.zz.baidu.com \r\nContent-Type: text/plain \r\n"
    "Content-Length: 83 ";

// Sized by the roles: a role left out leaves a default entry behind, which the form's test finds.
constexpr std::array<ControlDescription, static_cast<std::size_t>(MainCtl::kCount)> kControls = {{
    {.role = MainCtl::LinkList,
     .name = "超级列表框1",
     .kind = List,
     .place = {8, 8, 224, 424},
     .event = ListClick,
     .columns = kColumns},
    {.role = MainCtl::CollectRule,
     .name = "编辑框3",
     .kind = TextBox,
     .place = {240, 8, 168, 80},
     .wrapAnywhere = true},
    {.role = MainCtl::CollectRuleCaption,
     .name = "标签9",
     .kind = Label,
     .place = {240, 72, 168, 16},
     .caption = "采集网址规则"},
    {.role = MainCtl::DefaultHeaders,
     .name = "编辑框2",
     .kind = TextBox,
     .place = {240, 96, 168, 80},
     .caption = kDefaultHeaderText},
    {.role = MainCtl::DefaultHeadersCaption,
     .name = "标签8",
     .kind = Label,
     .place = {240, 160, 168, 16},
     .caption = "默认post提交协议头"},
    {.role = MainCtl::ExtraHeaders,
     .name = "编辑框1",
     .kind = LineBox,
     .place = {240, 180, 168, 32}},
    {.role = MainCtl::ExtraHeadersCaption,
     .name = "标签7",
     .kind = Label,
     .place = {240, 214, 168, 16},
     .caption = "附加协议头可不填"},
    {.role = MainCtl::MainDomain, .name = "编辑框7", .kind = LineBox, .place = {240, 233, 168, 32}},
    {.role = MainCtl::MainDomainCaption,
     .name = "标签6",
     .kind = Label,
     .place = {240, 268, 168, 16},
     .caption = "网站主域名地址"},
    {.role = MainCtl::DailyApi,
     .name = "编辑框9",
     .kind = LineBox,
     .place = {240, 288, 168, 32},
     .visible = false},
    {.role = MainCtl::WeeklyApi,
     .name = "编辑框10",
     .kind = LineBox,
     .place = {240, 288, 168, 32},
     .visible = false},
    {.role = MainCtl::ApiAddress, .name = "编辑框6", .kind = LineBox, .place = {240, 288, 168, 32}},
    {.role = MainCtl::ApiCaption,
     .name = "标签5",
     .kind = Label,
     .place = {234, 320, 70, 16},
     .caption = "API接口地址"},
    {.role = MainCtl::ChooseDaily,
     .name = "标签12",
     .kind = Label,
     .place = {306, 320, 38, 16},
     .caption = "熊掌天",
     .color = kGreen,
     .pointer = Pointer::Hand,
     .event = ChooseAddress},
    {.role = MainCtl::ChooseWeekly,
     .name = "标签13",
     .kind = Label,
     .place = {348, 320, 44, 16},
     .caption = "熊掌周",
     .color = kBlue,
     .pointer = Pointer::Hand,
     .event = ChooseAddress},
    {.role = MainCtl::ChooseWebmaster,
     .name = "标签11",
     .kind = Label,
     .place = {393, 320, 25, 16},
     .caption = "站长",
     .color = kRed,
     .pointer = Pointer::Hand,
     .event = ChooseAddress},
    {.role = MainCtl::CollectUrl, .name = "编辑框5", .kind = LineBox, .place = {236, 341, 176, 32}},
    {.role = MainCtl::CollectUrlCaption,
     .name = "标签4",
     .kind = Label,
     .place = {240, 376, 168, 16},
     .caption = "采集网址"},
    {.role = MainCtl::HelpLink,
     .name = "标签1",
     .kind = Label,
     .place = {236, 400, 36, 32},
     .caption = "帮助",
     .color = kRed,
     .pointer = Pointer::Help,
     .event = ShowHelp},
    {.role = MainCtl::SubmitButton,
     .name = "按钮1",
     .kind = Button,
     .place = {280, 400, 96, 32},
     .caption = "提 交",
     .event = Submit},
    {.role = MainCtl::SaveLink,
     .name = "标签10",
     .kind = Label,
     .place = {379, 398, 36, 32},
     .caption = "保存",
     .color = kRed,
     .pointer = Pointer::Busy,
     .event = Save},
    {.role = MainCtl::PageLog, .name = "编辑框4", .kind = LogBox, .place = {416, 8, 208, 424}},
    {.role = MainCtl::SettingsBuffer,
     .name = "编辑框8",
     .kind = LineBox,
     .place = {568, 8, 56, 72},
     .visible = false},
    {.role = MainCtl::HelpPanel,
     .name = "标签2",
     .kind = Label,
     .place = {120, 72, 416, 232},
     .caption = kHelpText,
     .visible = false,
     .fitFontToText = true,
     .opaque = true},
    {.role = MainCtl::HelpClose,
     .name = "标签3",
     .kind = Label,
     .place = {488, 80, 40, 24},
     .caption = "关闭",
     .color = kRed,
     .visible = false,
     .event = HideHelp},
    {.role = MainCtl::StatusLine,
     .name = "标签14",
     .kind = Label,
     .place = {0, 432, 632, 18},
     .caption = "标签"},
    {.role = MainCtl::PublisherSite,
     .name = "标签15",
     .kind = Label,
     .place = {417, 435, 216, 24},
     .caption = "官方网址：",
     .color = kRed,
     .visible = false,
     .withPublisherSite = true},
    // Made but never started.
    {.role = MainCtl::StatusTimer, .name = "时钟1", .kind = Timer, .event = StatusTimer},
}};

}  // namespace

// Each accessor hands out a view of a constant at namespace scope, so the spans and views stay
// valid for the whole program.
std::span<const ControlDescription> MainFormControls() { return kControls; }
std::span<const ListColumnDescription> LinkListColumns() { return kColumns; }
std::string_view MainHelpText() { return kHelpText; }
std::string_view DefaultHeaderText() { return kDefaultHeaderText; }

// A role the table does not list, kCount for one, throws out_of_range here rather than yielding a
// default entry.
const ControlDescription& MainFormControl(MainCtl role) {
  for (const ControlDescription& control : kControls) {
    if (control.role == role) return control;
  }
  throw std::out_of_range("no such control on the main form");
}

}  // namespace quorvel
