#include "app/main_form.h"

#include <stdexcept>

namespace quorvel {
namespace {

using enum ControlKind;

constexpr std::array<ControlDescription, 27> kControls = {{
    {MainCtl::LinkList, List, {8, 8, 224, 424}},
    {MainCtl::CollectRule, TextBox, {240, 8, 168, 80}},
    {MainCtl::CollectRuleCaption, Label, {240, 72, 168, 16}, "采集网址规则"},
    {MainCtl::DefaultHeaders, TextBox, {240, 96, 168, 80}},
    {MainCtl::DefaultHeadersCaption, Label, {240, 160, 168, 16}, "默认post提交协议头"},
    {MainCtl::ExtraHeaders, LineBox, {240, 180, 168, 32}},
    {MainCtl::ExtraHeadersCaption, Label, {240, 214, 168, 16}, "附加协议头可不填"},
    {MainCtl::MainDomain, LineBox, {240, 233, 168, 32}},
    {MainCtl::MainDomainCaption, Label, {240, 268, 168, 16}, "网站主域名地址"},
    {MainCtl::DailyApi, LineBox, {240, 288, 168, 32}, {}, kBlack, Pointer::Arrow, false},
    {MainCtl::WeeklyApi, LineBox, {240, 288, 168, 32}, {}, kBlack, Pointer::Arrow, false},
    {MainCtl::ApiAddress, LineBox, {240, 288, 168, 32}},
    {MainCtl::ApiCaption, Label, {234, 320, 70, 16}, "API接口地址"},
    {MainCtl::ChooseDaily, Label, {306, 320, 38, 16}, "熊掌天", kGreen, Pointer::Hand},
    {MainCtl::ChooseWeekly, Label, {348, 320, 44, 16}, "熊掌周", kBlue, Pointer::Hand},
    {MainCtl::ChooseWebmaster, Label, {393, 320, 25, 16}, "站长", kRed, Pointer::Hand},
    {MainCtl::CollectUrl, LineBox, {236, 341, 176, 32}},
    {MainCtl::CollectUrlCaption, Label, {240, 376, 168, 16}, "采集网址"},
    {MainCtl::HelpLink, Label, {236, 400, 36, 32}, "帮助", kRed, Pointer::Help},
    {MainCtl::SubmitButton, Button, {280, 400, 96, 32}, "提 交"},
    {MainCtl::SaveLink, Label, {379, 398, 36, 32}, "保存", kRed, Pointer::Busy},
    {MainCtl::PageLog, LogBox, {416, 8, 208, 424}},
    {MainCtl::SettingsBuffer, LineBox, {568, 8, 56, 72}, {}, kBlack, Pointer::Arrow, false},
    {MainCtl::HelpPanel, Label, {120, 72, 416, 232}, {}, kBlack, Pointer::Arrow, false},
    {MainCtl::HelpClose, Label, {488, 80, 40, 24}, "关闭", kRed, Pointer::Arrow, false},
    {MainCtl::StatusLine, Label, {0, 432, 632, 18}, "标签"},
    // The shell adds the publisher's address to the caption.
    {MainCtl::PublisherSite, Label, {417, 435, 216, 24}, "官方网址：", kRed, Pointer::Arrow, false},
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
