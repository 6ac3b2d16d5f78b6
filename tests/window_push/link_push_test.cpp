/*
 * Tests for LinkPush. CollectLinks fetches the page named in the CollectUrl box, matches the
 * CollectRule pattern against it, and writes a running number, a link and a status into columns 0,
 * 1 and 2 of the link list. It posts each link as the whole request body to the ApiAddress box,
 * and runs the replies together in PageLog. FakeRuntime records every text, list write, enable
 * state and sleep, and LoopbackServer records every request it answers, so the tests check the
 * effects in order after the run. SubmitLinks and Start cover the status line and the disabling of
 * controls during a run.
 */
#include "window_push/link_push.h"

#include <gtest/gtest.h>

#include <atomic>

#include "job/submit_request.h"
#include "support/fake_runtime.h"
#include "support/loopback_server.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

using test::FakeRuntime;
using test::ListWrite;
using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

// Every list write is checked on this one list.
constexpr MainCtl kList = MainCtl::LinkList;

// Column writes of one column, in order.
std::vector<Text> Column(FakeRuntime& rt, int column) {
  // Keeps the recorded writes of kList in the order they were made and drops those of other
  // columns. Column 0 holds the numbers, column 1 the links and column 2 the statuses.
  std::vector<Text> out;
  for (const ListWrite& w : rt.ListWrites(kList)) {
    if (w.column == column) out.push_back(w.text);
  }
  return out;
}

class LinkPushTest : public ::testing::Test {
 protected:
  // site_ reads page_ each time it answers, so a test that reassigns page_ before Run changes what
  // gets collected. api_ answers its n-th call with {"success":n}, and the PageLog check in the
  // first test depends on that numbering.
  LinkPushTest()
      : site_([this](const RecordedRequest&) { return Reply::Ok(page_); }),
        api_([this](const RecordedRequest&) {
          const int n = ++apiCalls_;
          return Reply::Ok("{\"success\":" + std::to_string(n) + "}");
        }) {
    // The status line goes back to this text when a run ends, as the failure and mode tests
    // expect.
    state_.Update([](ProcessValues& v) { v.savedStatusText = Gbk("当前版本：2.0.0.0"); });
    rt_.SetText(MainCtl::CollectUrl, site_.Url("/list.html"));
    rt_.SetText(MainCtl::CollectRule, "<a href=\"(.*?)\">");
    rt_.SetText(MainCtl::ApiAddress, api_.Url("/urls?site=x&token=y"));
  }

  void Run() { push_.CollectLinks(); }

  // Three anchors in this order: one ends with CRLF and two follow with nothing between them.
  // Matching must find all three in this order.
  Text page_ =
      Gbk("<a href=\"/a.html\">甲</a>\r\n<a href=\"/b.html\">乙</a><a href=\"/c.html\">丙</a>");
  std::atomic<int> apiCalls_ = 0;
  LoopbackServer site_;
  LoopbackServer api_;
  FakeRuntime rt_;
  AppState state_;
  // Declared after rt_ and state_, so both exist when LinkPush is built around them, because
  // members are constructed in declaration order.
  LinkPush push_{rt_, state_};
  const Text ui_fetching_ = Gbk("数据获取中，请稍等..");
};

TEST_F(LinkPushTest, CollectsInMatchOrderAndPostsEachLink) {
  rt_.SetText(MainCtl::MainDomain, "http://site.test");
  rt_.SetText(MainCtl::ExtraHeaders, "X-Extra: 1");
  Run();

  EXPECT_EQ(Column(rt_, 0), (std::vector<Text>{"1", "2", "3"}));
  const std::vector<Text> links = {"http://site.test/a.html", "http://site.test/b.html",
                                   "http://site.test/c.html"};
  EXPECT_EQ(Column(rt_, 1), links);
  const std::vector<RecordedRequest> posts = api_.Requests();
  ASSERT_EQ(posts.size(), 3u);
  for (std::size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].method, "POST");
    EXPECT_EQ(posts[i].target, "/urls?site=x&token=y");
    EXPECT_EQ(posts[i].body, links[i]);  // the link is the whole body, nothing added
    EXPECT_EQ(posts[i].Header("X-Extra"), "1");
    EXPECT_EQ(posts[i].Header("Content-Type"), "application/x-www-form-urlencoded");
  }
  EXPECT_EQ(Column(rt_, 2), (std::vector<Text>{"200 OK", "200 OK", "200 OK"}));
  // The replies run together in the log, after the page text was shown and removed.
  EXPECT_EQ(rt_.GetText(MainCtl::PageLog), "{\"success\":1}{\"success\":2}{\"success\":3}");
  EXPECT_EQ(rt_.TextHistory(MainCtl::PageLog).front(), page_);
  EXPECT_EQ(rt_.ListCount(kList), 0);
  // The exact sequence of sleeps is pinned, so adding or dropping a pause fails the test.
  EXPECT_EQ(rt_.Sleeps(), (std::vector<int>{1000, 1000, 5000}));
}

TEST_F(LinkPushTest, AddressIsPlainConcatenation) {
  const struct {
    Text domain;
    Text page;
    Text expected;
  } cases[] = {
      {"", "<a href=\"/x.html\">", "/x.html"},
      {"http://site.test/", "<a href=\"/x.html\">", "http://site.test//x.html"},
      {"http://site.test", "<a href=\"\">", "http://site.test"},
  };
  for (const auto& c : cases) {
    page_ = c.page;
    rt_.SetText(MainCtl::MainDomain, c.domain);
    const std::size_t before = Column(rt_, 1).size();
    Run();
    ASSERT_EQ(Column(rt_, 1).size(), before + 1) << c.domain;
    EXPECT_EQ(Column(rt_, 1).back(), c.expected);
  }
  EXPECT_EQ(api_.RequestCount(), 3u);
}

// A fresh FakeRuntime per case keeps the status history to this run only: the reason, then the
// saved text, and a single 5000 ms sleep. The cases are a refused port (711), an empty URL (701)
// and a rule with an unclosed group.
TEST_F(LinkPushTest, AFailedFetchOrARejectedRuleSaysWhyAndSendsNothing) {
  const struct {
    std::string url;
    Text rule;
    Text reason;
  } cases[] = {
      {"http://127.0.0.1:1/refused", "<a href=\"(.*?)\">",
       Gbk("采集网址获取失败：") + Gbk("711 发送请求失败!")},
      {"", "<a href=\"(.*?)\">", Gbk("采集网址获取失败：") + Gbk("701 解析URL地址失败!")},
      {"site", "<a href=\"(.*?", Gbk("采集网址规则有误，无法使用")},
  };
  for (const auto& c : cases) {
    FakeRuntime rt;
    LinkPush push(rt, state_);
    rt.SetText(MainCtl::CollectUrl, c.url == "site" ? site_.Url("/") : c.url);
    rt.SetText(MainCtl::CollectRule, c.rule);
    rt.SetText(MainCtl::ApiAddress, api_.Url("/"));
    push.CollectLinks();
    EXPECT_TRUE(Column(rt, 1).empty()) << c.url << " " << c.rule;
    EXPECT_EQ(rt.TextHistory(MainCtl::StatusLine),
              (std::vector<Text>{c.reason, state_.Get().savedStatusText}))
        << c.url;
    EXPECT_EQ(rt.Sleeps(), std::vector<int>{5000});
  }
  EXPECT_EQ(api_.RequestCount(), 0u);
}

// Whatever status the collection page is answered with, an answer is no failed fetch: its page is
// collected, even when its status text begins as the request's own failure messages do.
TEST_F(LinkPushTest, AnAnsweredFetchIsCollectedWhateverItsStatus) {
  // "704 Odd" begins with 70, like the numbered failure messages such as "701 ...". It must still
  // count as an answer. Two statuses with three links each give six posts.
  for (const std::string status : {"404 Not Found", "704 Odd"}) {
    LoopbackServer site([&](const RecordedRequest&) { return Reply::Http(status, page_); });
    FakeRuntime rt;
    LinkPush push(rt, state_);
    rt.SetText(MainCtl::CollectUrl, site.Url("/list.html"));
    rt.SetText(MainCtl::CollectRule, "<a href=\"(.*?)\">");
    rt.SetText(MainCtl::ApiAddress, api_.Url("/"));
    push.CollectLinks();
    EXPECT_EQ(Column(rt, 1), (std::vector<Text>{"/a.html", "/b.html", "/c.html"})) << status;
    for (const Text& shown : rt.TextHistory(MainCtl::StatusLine)) {
      EXPECT_FALSE(shown.starts_with(Gbk("采集网址获取失败："))) << status;
    }
  }
  EXPECT_EQ(api_.RequestCount(), 6u);
}

// The run keeps one connection to the API from link to link, and its requests are byte for byte
// the ones sent on a connection of each call's own.
TEST_F(LinkPushTest, KeptConnectionCarriesTheSameRequestBytes) {
  // Keeps the connection open and echoes the body back, so reuse can be counted.
  LoopbackServer api([](const RecordedRequest& r) {
    return Reply::Ok("{\"got\":\"" + r.body + "\"}").KeptAlive();
  });
  const Text address = api.Url("/urls?site=x&token=y");
  // Several header lines joined by CRLF, all of which must reach the wire unchanged.
  const Text extra = "X-Extra: 1\r\nUser-Agent: probe/1\r\nAccept: */*";
  rt_.SetText(MainCtl::MainDomain, "http://site.test");
  rt_.SetText(MainCtl::ApiAddress, address);
  rt_.SetText(MainCtl::ExtraHeaders, extra);
  Run();
  ASSERT_EQ(api.RequestCount(), 3u);
  EXPECT_EQ(api.ConnectionCount(), 1u);  // one connection for the whole run
  EXPECT_EQ(Column(rt_, 2), (std::vector<Text>{"200 OK", "200 OK", "200 OK"}));

  // The same links again, each on a connection of its own.
  for (const Text& link : Column(rt_, 1)) {
    const SubmitReply reply = SubmitRequest({.api = address, .body = link, .extraHeaders = extra});
    EXPECT_EQ(reply.status, "200 OK");
  }
  const std::vector<RecordedRequest> all = api.Requests();
  ASSERT_EQ(all.size(), 6u);
  // One kept connection for the run, plus three from the SubmitRequest calls, gives 4.
  EXPECT_EQ(api.ConnectionCount(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The first three requests all came on connection 0. The next three must match them byte for
    // byte.
    EXPECT_EQ(all[i].raw, all[i + 3].raw) << i;
    EXPECT_EQ(all[i].connection, 0) << i;
  }
}

// A server that closes the connection after every reply, saying so or not, still gets every link
// once, and every link gets its own reply's status and text.
TEST_F(LinkPushTest, ServerClosingAfterEveryReplyGetsEveryLink) {
  const std::vector<std::string> statusLines = {"200 OK", "400 Bad Request",
                                                "500 Internal Server Error"};
  // announced true sends a reply that announces the close. announced false builds a kept-alive
  // reply and then clears keepAlive, so no close header is sent but the server closes anyway.
  // Either way each link needs its own connection, so three.
  for (const bool announced : {true, false}) {
    std::atomic<std::size_t> n = 0;
    LoopbackServer api([&](const RecordedRequest& r) {
      // n cycles through the three status lines, one per request, so column 2 must show them in
      // the same order.
      const Reply said = Reply::Http(statusLines[n++ % 3], "[" + r.body + "]");
      if (announced) return said;
      Reply silent = said.KeptAlive();  // no "Connection: close", but closed all the same
      silent.keepAlive = false;
      return silent;
    });
    FakeRuntime rt;
    LinkPush push(rt, state_);
    rt.SetText(MainCtl::CollectUrl, site_.Url("/"));
    rt.SetText(MainCtl::CollectRule, "<a href=\"(.*?)\">");
    rt.SetText(MainCtl::ApiAddress, api.Url("/urls"));
    push.CollectLinks();
    std::vector<Text> bodies;
    for (const RecordedRequest& r : api.Requests()) bodies.push_back(r.body);
    EXPECT_EQ(bodies, (std::vector<Text>{"/a.html", "/b.html", "/c.html"})) << announced;
    EXPECT_EQ(api.ConnectionCount(), 3u) << announced;
    EXPECT_EQ(Column(rt, 2),
              (std::vector<Text>{"200 OK", "400 Bad Request", "500 Internal Server Error"}))
        << announced;
    EXPECT_EQ(rt.GetText(MainCtl::PageLog), "[/a.html][/b.html][/c.html]") << announced;
  }
}

TEST(LinkPushLogTest, RepliesPastTheLimitAreCutBetweenCharactersAndMarked) {
  // Logging stops at a NUL byte: the 9-byte string has its NUL at index 2, so only "ok" is logged.
  EXPECT_EQ(LogText(std::string("ok\0hidden", 9)), "ok");
  // Exactly kMaxLoggedReply bytes is not past the limit and is kept whole.
  const std::string whole(kMaxLoggedReply, 'a');
  EXPECT_EQ(LogText(whole), whole);
  // A double-byte character across the limit is left out whole.
  const std::string across = std::string(kMaxLoggedReply - 1, 'a') + Gbk("中") + "tail";
  EXPECT_EQ(LogText(across),
            std::string(kMaxLoggedReply - 1, 'a') + Gbk("……（回复超过 1 MB，其余未显示）"));
}

// SubmitLinks compares the ApiAddress box with the three stored addresses to pick a mode line. A
// box with a trailing space matches none, so no line is shown. Empty settings with an empty box
// pick daily. When webmaster and daily both equal the box, daily wins.
TEST_F(LinkPushTest, SubmitModeNamesTheStoredAddress) {
  const Text api = api_.Url("/");
  const Text daily = Gbk("当前正在提交百度熊掌天级连接，采集数据中，请稍等。。。");
  const Text weekly = Gbk("当前正在提交百度熊掌周级连接，采集数据中，请稍等。。。");
  const Text webmaster = Gbk("当前正在提交百度站长工具连接提交，采集数据中，请稍等。。。");
  const struct {
    Settings settings;
    Text box;
    Text expected;  // empty: the status line is not changed
  } cases[] = {
      {{.webmasterApi = "w", .dailyApi = api, .weeklyApi = "z"}, api, daily},
      {{.webmasterApi = "w", .dailyApi = "d", .weeklyApi = api}, api, weekly},
      {{.webmasterApi = api, .dailyApi = "d", .weeklyApi = "z"}, api, webmaster},
      {{.webmasterApi = api, .dailyApi = "d", .weeklyApi = "z"}, api + " ", ""},
      {{}, "", daily},
      {{.webmasterApi = api, .dailyApi = api}, api, daily},
  };
  for (const auto& c : cases) {
    FakeRuntime rt;
    AppState state;
    state.Update([&](ProcessValues& v) {
      v.settings = c.settings;
      v.savedStatusText = "saved";
    });
    rt.SetText(MainCtl::StatusLine, ui_fetching_);
    rt.SetText(MainCtl::ApiAddress, c.box);
    LinkPush(rt, state).SubmitLinks();
    // The history is the text set before the call, then the mode line if there is one, then the
    // completion text, then the saved text.
    std::vector<Text> expected = {ui_fetching_};
    if (!c.expected.empty()) expected.push_back(c.expected);
    expected.push_back(Gbk("提交完成"));
    expected.push_back("saved");
    EXPECT_EQ(rt.TextHistory(MainCtl::StatusLine), expected) << c.box;
  }
}

TEST_F(LinkPushTest, FailingRequestShowsItsMessageAndLogsNothing) {
  std::atomic<int> n = 0;
  // The first request gets a reply. Every later one is closed without a reply, so the second link
  // fails.
  LoopbackServer flaky([&](const RecordedRequest&) {
    if (++n == 1) return Reply::Ok("first");
    Reply r;
    r.closeAtOnce = true;
    return r;
  });
  rt_.SetText(MainCtl::ApiAddress, flaky.Url("/"));
  page_ = "<a href=\"/1\"><a href=\"/2\">";
  Run();
  const std::vector<Text> statuses = Column(rt_, 2);
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[0], "200 OK");
  // The first two characters are enough to match any 71x message.
  EXPECT_EQ(statuses[1].substr(0, 2), "71");  // one of the numbered failure messages
  EXPECT_EQ(rt_.GetText(MainCtl::PageLog), "first");

  // An unusable API address fails every item with the URL message.
  FakeRuntime rt;
  LinkPush push(rt, state_);
  rt.SetText(MainCtl::CollectUrl, site_.Url("/"));
  rt.SetText(MainCtl::CollectRule, "<a href=\"(.*?)\">");
  rt.SetText(MainCtl::ApiAddress, "");
  push.CollectLinks();
  EXPECT_EQ(Column(rt, 2),
            (std::vector<Text>{Gbk("701 解析URL地址失败!"), Gbk("701 解析URL地址失败!")}));
  EXPECT_EQ(rt.GetText(MainCtl::PageLog), "");
}

TEST_F(LinkPushTest, ItemsRemovedDuringTheRunAreSkipped) {
  // The list is emptied the moment submission starts (as an address label would do).
  rt_.SetTextObserver([&](ControlId id, const Text& text) {
    if (id == ControlId(MainCtl::PageLog) && text.empty()) rt_.ListClear(kList);
  });
  Run();
  EXPECT_EQ(api_.RequestCount(), 0u);  // no empty body posted
  EXPECT_TRUE(Column(rt_, 2).empty());
}

TEST_F(LinkPushTest, ButtonAndLabelsAreDisabledWhileARunGoes) {
  std::vector<bool> enabledDuringRun;
  // At the completion text the run is still going. The observer samples the four controls there
  // and tries a second Start. The request count stays at 3, which shows that second Start was
  // ignored.
  rt_.SetTextObserver([&](ControlId id, const Text& text) {
    if (id == ControlId(MainCtl::StatusLine) && text == Gbk("提交完成")) {
      for (const MainCtl c : {MainCtl::SubmitButton, MainCtl::ChooseWebmaster, MainCtl::ChooseDaily,
                              MainCtl::ChooseWeekly}) {
        enabledDuringRun.push_back(rt_.IsEnabled(c));
      }
      push_.Start();  // a second click is ignored while the run goes
    }
  });
  push_.Start();
  // Start runs on a worker, so the test waits for it for up to 60 seconds before checking the
  // restored state.
  ASSERT_TRUE(push_.RunWorker().WaitFor(std::chrono::seconds(60)));
  EXPECT_EQ(enabledDuringRun, std::vector<bool>(4, false));
  EXPECT_TRUE(rt_.IsEnabled(MainCtl::SubmitButton));
  EXPECT_TRUE(rt_.IsEnabled(MainCtl::ChooseDaily));
  EXPECT_FALSE(push_.Running());
  EXPECT_EQ(api_.RequestCount(), 3u);
  EXPECT_EQ(rt_.TextHistory(MainCtl::StatusLine).front(), ui_fetching_);
}

}  // namespace
}  // namespace quorvel
