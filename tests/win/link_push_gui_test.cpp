// The real quorvel.exe does its main job against loopback servers: "提 交" fetches the page, lists
// its links, posts each to the API with the very bytes the logic sends, and shows the statuses;
// and closing it while a request never gets its answer ends the program.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "support/fake_runtime.h"
#include "support/link_push_scene.h"
#include "win/program_driver.h"
#include "window_push/link_push.h"

namespace quorvel {
namespace {

using test::LinkPushScene;
using test::LoopbackServer;
using test::PollUntil;
using test::ProgramDriver;
using test::RecordedRequest;
using test::Reply;
using test::Utf8ToWide;

TEST(LinkPushGui, ButtonPostsEveryLinkAndShowsTheStatuses) {
  LinkPushScene scene;
  ProgramDriver program(scene.Settings());
  ASSERT_NE(program.WaitForMainWindow(), nullptr) << program.State();
  const std::wstring saved = program.Text("标签14");
  EXPECT_EQ(saved, Utf8ToWide("当前版本：2.0.0.0"));
  program.SetText("编辑框1", L"X-Token: e2e");
  program.Click("按钮1");

  // At "提交完成" every request is done and the list still shows the results.
  ASSERT_TRUE(PollUntil([&] { return program.Text("标签14") == Utf8ToWide("提交完成"); },
                        std::chrono::seconds(30)));
  ASSERT_EQ(program.ListCount("超级列表框1"), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(program.ListText("超级列表框1", i, 0), std::to_wstring(i + 1));
    EXPECT_EQ(program.ListText("超级列表框1", i, 1), Utf8ToWide(test::PushedLink(i + 1)));
    EXPECT_EQ(program.ListText("超级列表框1", i, 2), Utf8ToWide(test::kPushStatuses[i]));
  }
  EXPECT_EQ(program.Text("编辑框4"), Utf8ToWide(test::kPushReplies));
  EXPECT_EQ(scene.site.RequestCount(), 1u);

  // The same run by the logic on the in-memory run time, in this process, against the same
  // servers: the window must have sent exactly its bytes.
  test::FakeRuntime reference;
  AppState state;
  reference.SetText(MainCtl::CollectUrl, scene.site.Url("/list.html"));
  reference.SetText(MainCtl::CollectRule, test::kPushRule);
  reference.SetText(MainCtl::MainDomain, test::kPushDomain);
  reference.SetText(MainCtl::ApiAddress, scene.ApiUrl());
  reference.SetText(MainCtl::ExtraHeaders, "X-Token: e2e");
  LinkPush(reference, state).CollectLinks();
  const std::vector<RecordedRequest> posts = scene.api.Requests();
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
  LoopbackServer site([](const RecordedRequest&) { return test::BareLinksPage(); });
  // The API never answers: only the exit routine's cancel ends the request.
  LoopbackServer api([](const RecordedRequest&) { return Reply{.stall = true}; });
  ProgramDriver program(test::BareLinksSettings(site, api));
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
