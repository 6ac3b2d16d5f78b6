// The real quorvel.exe does its main job against loopback servers: "提 交" fetches the page, lists
// its links, posts each to the API with the very bytes the logic sends, and shows the statuses;
// and closing it while a request never gets its answer ends the program.
#include <gtest/gtest.h>

#include <atomic>

#include "app/app_state.h"
#include "app/settings_file.h"
#include "push/link_push.h"
#include "support/fake_runtime.h"
#include "support/loopback_server.h"
#include "text/encoding.h"
#include "win/program_driver.h"

namespace quorvel {
namespace {

using test::LoopbackServer;
using test::PollUntil;
using test::ProgramDriver;
using test::RecordedRequest;
using test::Reply;
using test::Utf8ToWide;

constexpr const char* kRule = "<a href=\"(.*?)\">";
constexpr const char* kDomain = "https://www.example.test";
constexpr const char* kApiPath = "/urls?site=https://www.example.test&token=abc";

TEST(LinkPushGui, ButtonPostsEveryLinkAndShowsTheStatuses) {
  LoopbackServer site([](const RecordedRequest&) {
    return Reply::Ok(Gbk("<ul>\r\n<li><a href=\"/p/1.html\">一</a></li>\r\n"
                         "<li><a href=\"/p/2.html\">二</a></li>\r\n"
                         "<li><a href=\"/p/3.html\">三</a></li>\r\n</ul>"),
                     "Content-Type: text/html; charset=gbk\r\n");
  });
  LoopbackServer api([](const RecordedRequest& r) {
    if (r.body.find("/p/3.html") != std::string::npos) {
      return Reply::Http("400 Bad Request", "[bad]");
    }
    return Reply::Ok("{\"remain\":9}");
  });
  const Text apiUrl = api.Url(kApiPath);
  ProgramDriver program(SettingsFileText({.collectUrl = site.Url("/list.html"),
                                          .mainDomain = kDomain,
                                          .webmasterApi = apiUrl,
                                          .collectRule = kRule}));
  ASSERT_NE(program.WaitForMainWindow(), nullptr) << program.State();
  const std::wstring saved = program.Text("标签14");
  EXPECT_EQ(saved, Utf8ToWide("当前版本：2.0.0.0"));
  program.SetText("编辑框1", L"X-Token: e2e");
  program.Click("按钮1");

  // At "提交完成" every request is done and the list still shows the results.
  ASSERT_TRUE(PollUntil([&] { return program.Text("标签14") == Utf8ToWide("提交完成"); },
                        std::chrono::seconds(30)));
  ASSERT_EQ(program.ListCount("超级列表框1"), 3);
  const char* const statuses[] = {"200 OK", "200 OK", "400 Bad Request"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(program.ListText("超级列表框1", i, 0), std::to_wstring(i + 1));
    EXPECT_EQ(program.ListText("超级列表框1", i, 1),
              L"https://www.example.test/p/" + std::to_wstring(i + 1) + L".html");
    EXPECT_EQ(program.ListText("超级列表框1", i, 2), Utf8ToWide(statuses[i]));
  }
  EXPECT_EQ(program.Text("编辑框4"), L"{\"remain\":9}{\"remain\":9}[bad]");
  EXPECT_EQ(site.RequestCount(), 1u);

  // The same run by the logic on the in-memory run time, in this process, against the same
  // servers: the window must have sent exactly its bytes.
  test::FakeRuntime reference;
  AppState state;
  reference.SetText(MainCtl::CollectUrl, site.Url("/list.html"));
  reference.SetText(MainCtl::CollectRule, kRule);
  reference.SetText(MainCtl::MainDomain, kDomain);
  reference.SetText(MainCtl::ApiAddress, apiUrl);
  reference.SetText(MainCtl::ExtraHeaders, "X-Token: e2e");
  LinkPush(reference, state).CollectLinks();
  const std::vector<RecordedRequest> posts = api.Requests();
  ASSERT_EQ(posts.size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(posts[i].raw, posts[i + 3].raw) << i;
    EXPECT_EQ(posts[i].Header("X-Token"), "e2e");
  }

  // Back at rest: the saved status and an empty list.
  EXPECT_TRUE(PollUntil([&] { return program.Text("标签14") == saved; }));
  EXPECT_TRUE(PollUntil([&] { return program.ListCount("超级列表框1") == 0; }));
}

TEST(LinkPushGui, ClosingDuringARequestEndsTheProgram) {
  LoopbackServer site([](const RecordedRequest&) {
    return Reply::Ok("<a href=\"/1\"><a href=\"/2\"><a href=\"/3\">");
  });
  // The API never answers: only the exit routine's cancel ends the request.
  LoopbackServer api([](const RecordedRequest&) { return Reply{.stall = true}; });
  ProgramDriver program(SettingsFileText({.collectUrl = site.Url("/"),
                                          .webmasterApi = api.Url("/"),
                                          .collectRule = "href=\"(.*?)\""}));
  HWND main = program.WaitForMainWindow();
  ASSERT_NE(main, nullptr) << program.State();
  program.Click("按钮1");
  ASSERT_TRUE(PollUntil([&] { return api.RequestCount() == 1; }));
  EXPECT_EQ(program.ListCount("超级列表框1"), 3);

  ::PostMessageW(main, WM_CLOSE, 0, 0);
  const std::optional<DWORD> code = program.WaitForExit(std::chrono::seconds(10));
  ASSERT_TRUE(code.has_value()) << "the program still runs";
  EXPECT_EQ(*code, 0u);
}

}  // namespace
}  // namespace quorvel
