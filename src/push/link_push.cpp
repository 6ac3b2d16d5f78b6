#include "push/link_push.h"

#include <string>

#include "app/ui_texts.h"
#include "net/web_request.h"
#include "regex/regex_object.h"

namespace quorvel {
namespace {

constexpr MainCtl kList = MainCtl::超级列表框1;
constexpr int kPostMethod = 1;

}  // namespace

LinkPush::LinkPush(Runtime& runtime, AppState& state) : rt_(runtime), state_(state) {}

void LinkPush::SetControlsEnabled(bool enabled) {
  for (const MainCtl c : {MainCtl::按钮1, MainCtl::标签11, MainCtl::标签12, MainCtl::标签13}) {
    rt_.SetEnabled(c, enabled);
  }
}

void LinkPush::Start() {
  if (running_.exchange(true)) return;
  SetControlsEnabled(false);
  // The caption goes first: the worker's own first write to it comes a second later at the
  // earliest, and this order cannot be overtaken.
  rt_.SetText(MainCtl::标签14, ui::Fetching());
  rt_.StartThread([this] {
    CollectLinks();
    SetControlsEnabled(true);
    running_ = false;
  });
}

void LinkPush::CollectLinks() {
  RegexObject regex;
  const Text url = rt_.GetText(MainCtl::编辑框5);
  Text page = WebRequest({.url = url});
  rt_.SetText(MainCtl::编辑框4, page);

  const Text rule = rt_.GetText(MainCtl::编辑框3);
  regex.Run(rule, page);
  const int count = regex.MatchCount();
  for (int i = 1; i <= count; ++i) {
    const int n = rt_.ListInsert(kList);
    rt_.ListSetText(kList, n, 0, std::to_string(i));
    const Text captured = regex.SubMatchText(i, 1);
    // The domain is read afresh for every item: an edit during the run applies from then on.
    rt_.ListSetText(kList, n, 1, rt_.GetText(MainCtl::编辑框7) + captured);
  }
  page.clear();
  page.shrink_to_fit();

  rt_.Sleep(1000);
  SubmitLinks();
}

SubmitMode LinkPush::DecideMode() {
  const Settings settings = state_.Get().settings;
  if (rt_.GetText(MainCtl::编辑框6) == settings.熊掌天工具) return SubmitMode::Daily;
  if (rt_.GetText(MainCtl::编辑框6) == settings.熊掌周工具) return SubmitMode::Weekly;
  if (rt_.GetText(MainCtl::编辑框6) == settings.站长工具) return SubmitMode::Webmaster;
  return SubmitMode::Unmatched;
}

void LinkPush::SubmitLinks() {
  rt_.SetText(MainCtl::编辑框4, "");
  switch (DecideMode()) {
    case SubmitMode::Daily:
      rt_.SetText(MainCtl::标签14, ui::SubmittingDaily());
      break;
    case SubmitMode::Weekly:
      rt_.SetText(MainCtl::标签14, ui::SubmittingWeekly());
      break;
    case SubmitMode::Webmaster:
      rt_.SetText(MainCtl::标签14, ui::SubmittingWebmaster());
      break;
    case SubmitMode::Unmatched:
      break;
  }

  const int count = rt_.ListCount(kList);
  for (int index = 0; index < count; ++index) {
    const Text link = rt_.ListGetText(kList, index, 1);
    // An item that is gone (or holds no address) is skipped: an empty body is never posted.
    if (link.empty()) continue;
    const Text api = rt_.GetText(MainCtl::编辑框6);
    const Text extraHeaders = rt_.GetText(MainCtl::编辑框1);
    Text status;
    Bytes reply;
    WebRequest({.url = api,
                .method = kPostMethod,
                .body = link,
                .headers = extraHeaders,
                .status = &status,
                .responseBytes = &reply});
    rt_.ListSetText(kList, index, 2, status);
    const Text replyText = TextFromBytes(reply);
    if (!replyText.empty()) rt_.Append(MainCtl::编辑框4, replyText);
  }

  rt_.Sleep(1000);
  rt_.SetText(MainCtl::标签14, ui::SubmitDone());
  rt_.Sleep(5000);
  rt_.SetText(MainCtl::标签14, state_.Get().savedStatusText);
  rt_.ListClear(kList);
}

}  // namespace quorvel
