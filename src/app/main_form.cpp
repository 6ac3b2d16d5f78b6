#include "app/main_form.h"

#include <stdexcept>

namespace quorvel {
namespace {

using enum ControlKind;

constexpr std::array<ControlDescription, 28> kControls = {{
    {MainCtl::LinkList, "超级列表框1", List, {8, 8, 224, 424}},
    {MainCtl::CollectRule, "编辑框3", TextBox, {240, 8, 168, 80}},
    {MainCtl::CollectRuleCaption, "标签9", Label, {240, 72, 168, 16}, "采集网址规则"},
    {MainCtl::DefaultHeaders, "编辑框2", TextBox, {240, 96, 168, 80}},
    {MainCtl::DefaultHeadersCaption, "标签8", Label, {240, 160, 168, 16}, "默认post提交协议头"},
    {MainCtl::ExtraHeaders, "编辑框1", LineBox, {240, 180, 168, 32}},
    {MainCtl::ExtraHeadersCaption, "标签7", Label, {240, 214, 168, 16}, "附加协议头可不填"},
    {MainCtl::MainDomain, "编辑框7", LineBox, {240, 233, 168, 32}},
    {MainCtl::MainDomainCaption, "标签6", Label, {240, 268, 168, 16}, "网站主域名地址"},
    {MainCtl::DailyApi, "编辑框9", LineBox, {240, 288, 168, 32}, {}, kBlack, Pointer::Arrow, false},
    {MainCtl::WeeklyApi,
     "编辑框10",
     LineBox,
     {240, 288, 168, 32},
     {},
     kBlack,
     Pointer::Arrow,
     false},
    {MainCtl::ApiAddress, "编辑框6", LineBox, {240, 288, 168, 32}},
    {MainCtl::ApiCaption, "标签5", Label, {234, 320, 70, 16}, "API接口地址"},
    {MainCtl::ChooseDaily, "标签12", Label, {306, 320, 38, 16}, "熊掌天", kGreen, Pointer::Hand},
    {MainCtl::ChooseWeekly, "标签13", Label, {348, 320, 44, 16}, "熊掌周", kBlue, Pointer::Hand},
    {MainCtl::ChooseWebmaster, "标签11", Label, {393, 320, 25, 16}, "站长", kRed, Pointer::Hand},
    {MainCtl::CollectUrl, "编辑框5", LineBox, {236, 341, 176, 32}},
    {MainCtl::CollectUrlCaption, "标签4", Label, {240, 376, 168, 16}, "采集网址"},
    {MainCtl::HelpLink, "标签1", Label, {236, 400, 36, 32}, "帮助", kRed, Pointer::Help},
    {MainCtl::SubmitButton, "按钮1", Button, {280, 400, 96, 32}, "提 交"},
    {MainCtl::SaveLink, "标签10", Label, {379, 398, 36, 32}, "保存", kRed, Pointer::Busy},
    {MainCtl::PageLog, "编辑框4", LogBox, {416, 8, 208, 424}},
    {MainCtl::SettingsBuffer,
     "编辑框8",
     LineBox,
     {568, 8, 56, 72},
     {},
     kBlack,
     Pointer::Arrow,
     false},
    {MainCtl::HelpPanel, "标签2", Label, {120, 72, 416, 232}, {}, kBlack, Pointer::Arrow, false},
    {MainCtl::HelpClose, "标签3", Label, {488, 80, 40, 24}, "关闭", kRed, Pointer::Arrow, false},
    {MainCtl::StatusLine, "标签14", Label, {0, 432, 632, 18}, "标签"},
    // The shell adds the publisher's address to the caption.
    {MainCtl::PublisherSite,
     "标签15",
     Label,
     {417, 435, 216, 24},
     "官方网址：",
     kRed,
     Pointer::Arrow,
     false},
    // Made but never started.
    {MainCtl::StatusTimer, "时钟1", Timer, {}},
}};
constexpr std::array<ListColumnDescription, 3> kColumns = {{
    {"id", 50},
    {"dizhi", 100},
    {"是否成功", 70},
}};
static_assert(kColumns.size() == kResultColumn + 1);

constexpr std::string_view kHelpText =
    "\r\n\r\n\r\n\r\n  帮助：\r\n\r\n  1.在采集网址框，填写您自己要提交网址的页面地址！\r\n\r\n  "
    "2.在百度API接口地址框，填写您自己的百度提交接口调用地址\r\n\r\n  "
    "3.在网址主域名框，填写您自己的网站主域名，也可以不用填写，如果您的网址已经有包含主域名，"
    "这里就不用填！\r\n\r\n  4.附加协议头可不填和post提交协议头没出错就不要改。\r\n\r\n  "
    "5.采集网址规则，更具自己网站代码来填！（.*?）第一个就是地址，这个是必须的";

constexpr std::string_view kDefaultHeaderText =
    "User-Agent: curl/7.12.1 \r\nHost: data.zz.baidu.com \r\nContent-Type: text/plain \r\n"
    "Content-Length: 83 ";

}  // namespace

std::span<const ControlDescription> MainFormControls() { return kControls; }
std::span<const ListColumnDescription> LinkListColumns() { return kColumns; }
std::string_view MainHelpText() { return kHelpText; }
std::string_view DefaultHeaderText() { return kDefaultHeaderText; }

const ControlDescription& MainFormControl(MainCtl role) {
  for (const ControlDescription& control : kControls) {
    if (control.role == role) return control;
  }
  throw std::out_of_range("no such control on the main form");
}

}  // namespace quorvel
