#include "window_push/link_push.h"

#include <string>
#include <vector>

#include "app/ui_texts.h"
#include "job/collect_links.h"
#include "job/submit_request.h"
#include "net/kept_connection.h"

namespace quorvel {
namespace {

constexpr MainCtl kList = MainCtl::LinkList;
// The run's pauses: after the list is filled, after the last reply, and how long a status notice
// stays before the saved status comes back.
constexpr int kPauseBeforeSubmitMs = 1000;
constexpr int kPauseAfterSubmitMs = 1000;
constexpr int kStatusNoticeMs = 5000;

}  // namespace

Text LogText(const Bytes& reply) {
  std::string_view text(reply);
  text = text.substr(0, text.find('\0'));  // a reply is a text: it ends at its first zero byte
  if (text.size() <= kMaxLoggedReply) return Text(text);
  // Cut between whole characters, then say so.
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + CharLength(text, end);
    if (next > kMaxLoggedReply) break;
    end = next;
  }
  return Text(text.substr(0, end)) + ui::ReplyCutMarker();
}

LinkPush::LinkPush(Runtime& runtime, AppState& state) : rt_(runtime), state_(state) {}

LinkPush::~LinkPush() { worker_.Stop(); }

void LinkPush::SetControlsEnabled(bool enabled) {
  for (const MainCtl c : {MainCtl::SubmitButton, MainCtl::ChooseWebmaster, MainCtl::ChooseDaily,
                          MainCtl::ChooseWeekly}) {
    rt_.SetEnabled(c, enabled);
  }
}

void LinkPush::Start() {
  if (running_.exchange(true)) return;
  SetControlsEnabled(false);
  // The caption goes first: the worker's own first write to it comes a second later at the
  // earliest, and this order cannot be overtaken.
  rt_.SetText(MainCtl::StatusLine, ui::Fetching());
  // The run before has ended (running_ was false), so taking its place joins at once.
  worker_ = rt_.StartThread([this](const std::stop_token& stop) {
    CollectLinks(stop);
    SetControlsEnabled(true);
    running_ = false;
  });
}

void LinkPush::CollectLinks(const std::stop_token& stop) {
  const Text url = rt_.GetText(MainCtl::CollectUrl);
  PageFetch fetch = FetchCollectionPage(url, stop);
  if (stop.stop_requested()) return;
  rt_.SetText(MainCtl::PageLog, fetch.page);

  const Text rule = rt_.GetText(MainCtl::CollectRule);
  const Captures captures = CaptureLinks(rule, fetch.page, stop);
  if (stop.stop_requested()) return;
  // A run that could not collect says why, instead of going on to "提交完成" with no link.
  // No response at all (a status code of 0): the status holds the request's failure message.
  const bool fetchFailed = fetch.httpStatus == 0;
  if (fetchFailed || captures.ruleRejected) {
    EndWithoutLinks(fetchFailed ? ui::FetchFailedPrefix() + fetch.status : ui::RuleRejected());
    return;
  }
  if (captures.stopped) rt_.SetText(MainCtl::StatusLine, ui::RuleStopped());
  const std::vector<Text>& captured = captures.captured;
  const int count = static_cast<int>(captured.size());
  for (int i = 1; i <= count && !stop.stop_requested(); ++i) {
    const int n = rt_.ListInsert(kList);
    rt_.ListSetText(kList, n, kNumberColumn, std::to_string(i));
    // The domain is read afresh for every item: an edit during the run applies from then on.
    rt_.ListSetText(kList, n, kAddressColumn,
                    rt_.GetText(MainCtl::MainDomain) + captured[static_cast<std::size_t>(i - 1)]);
  }
  fetch.page.clear();
  fetch.page.shrink_to_fit();

  rt_.Sleep(kPauseBeforeSubmitMs);
  if (stop.stop_requested()) return;
  SubmitLinks(stop);
}

void LinkPush::EndWithoutLinks(const Text& reason) {
  rt_.SetText(MainCtl::StatusLine, reason);
  rt_.Sleep(kStatusNoticeMs);
  rt_.SetText(MainCtl::StatusLine, state_.Get().savedStatusText);
}

SubmitMode LinkPush::DecideMode() {
  const Settings settings = state_.Get().settings;
  if (rt_.GetText(MainCtl::ApiAddress) == settings.dailyApi) return SubmitMode::Daily;
  if (rt_.GetText(MainCtl::ApiAddress) == settings.weeklyApi) return SubmitMode::Weekly;
  if (rt_.GetText(MainCtl::ApiAddress) == settings.webmasterApi) return SubmitMode::Webmaster;
  return SubmitMode::Unmatched;
}

void LinkPush::SubmitLinks(const std::stop_token& stop) {
  rt_.SetText(MainCtl::PageLog, "");
  switch (DecideMode()) {
    case SubmitMode::Daily:
      rt_.SetText(MainCtl::StatusLine, ui::SubmittingDaily());
      break;
    case SubmitMode::Weekly:
      rt_.SetText(MainCtl::StatusLine, ui::SubmittingWeekly());
      break;
    case SubmitMode::Webmaster:
      rt_.SetText(MainCtl::StatusLine, ui::SubmittingWebmaster());
      break;
    case SubmitMode::Unmatched:
      break;
  }

  // One connection to the API for the whole run: every link after the first saves the connection
  // and TLS handshakes. The request bytes are the same as on a connection of each call's own; a
  // connection the server closed is replaced by a new one.
  KeptConnection connection;
  const int count = rt_.ListCount(kList);
  for (int index = 0; index < count && !stop.stop_requested(); ++index) {
    const Text link = rt_.ListGetText(kList, index, kAddressColumn);
    // An item that is gone (or holds no address) is skipped: an empty body is never posted.
    if (link.empty()) continue;
    const Text api = rt_.GetText(MainCtl::ApiAddress);
    const Text extraHeaders = rt_.GetText(MainCtl::ExtraHeaders);
    const SubmitReply reply = SubmitRequest({.api = api,
                                             .body = link,
                                             .extraHeaders = extraHeaders,
                                             .stop = stop,
                                             .connection = &connection,
                                             .windowRules = true});
    if (stop.stop_requested()) return;
    rt_.ListSetText(kList, index, kResultColumn, reply.status);
    if (!reply.body.empty()) rt_.Append(MainCtl::PageLog, LogText(reply.body));
  }

  rt_.Sleep(kPauseAfterSubmitMs);
  if (stop.stop_requested()) return;
  rt_.SetText(MainCtl::StatusLine, ui::SubmitDone());
  rt_.Sleep(kStatusNoticeMs);
  rt_.SetText(MainCtl::StatusLine, state_.Get().savedStatusText);
  rt_.ListClear(kList);
}

}  // namespace quorvel
