/*
 * Exercises MainWindow through a FakeRuntime and an AppState. OnCreated reads the settings file
 * into the 编辑框 controls and the status label 标签14. Later handlers save, choose an address, show or
 * hide the help labels, copy a list cell and move the status line. Tests assert on the runtime's
 * text history, files, list, clipboard and recorded waits, not on MainWindow's own members.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include "support/fake_runtime.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

using test::FakeRuntime;

// Each test gets its own FakeRuntime and AppState, and MakeWindow ties a MainWindow to both so
// their contents show what it did.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindow MakeWindow(MainWindowHooks hooks = {}) {
    return MainWindow(rt, state, std::move(hooks));
  }

  FakeRuntime rt;
  AppState state;
};

const Text& Version() {
  static const Text text = Gbk("当前版本：2.0.0.0");
  return text;
}

// The update-check hook captures savedStatusText when it is called, which shows it runs after that
// text is set. Each of the six boxes is written exactly once even though the value is empty.
TEST_F(MainWindowTest, CreatedWithoutSettingsFile) {
  std::vector<std::string> order;
  MainWindow window =
      MakeWindow({.usageHit = [&] {},
                  .updateCheck = [&] { order.push_back("check:" + state.Get().savedStatusText); }});
  window.OnCreated();
  for (const MainCtl c : {MainCtl::编辑框3, MainCtl::编辑框5, MainCtl::编辑框6, MainCtl::编辑框7,
                          MainCtl::编辑框9, MainCtl::编辑框10}) {
    EXPECT_EQ(rt.GetText(c), "");
    EXPECT_EQ(rt.TextHistory(c).size(), 1u);  // emptied even when the value is empty
  }
  EXPECT_EQ(rt.GetText(MainCtl::标签14), Version());
  EXPECT_EQ(state.Get().currentVersion, "2.0");
  EXPECT_EQ(state.Get().savedStatusText, Version());
  // The update check runs last, after the saved status text exists.
  EXPECT_EQ(order, std::vector<std::string>{"check:" + Version()});
  EXPECT_FALSE(rt.File(kSettingsFileName).has_value());  // nothing created until saved
}

// A zero byte and another 采集 record follow the written text. The loaded boxes and the stored
// settings must still equal s.
TEST_F(MainWindowTest, CreatedWithSettingsFileFillsBoxesAndStartsUsageHit) {
  Settings s{.网址 = "U",
             .主域名 = "D",
             .站长工具 = "W",
             .熊掌天工具 = "T",
             .熊掌周工具 = "Z",
             .采集 = "R\r\nR"};
  rt.SetFile(kSettingsFileName, SettingsFileText(s) + std::string("\0"
                                                                  "采集='no'；",
                                                                  12));
  rt.SetVersion("");
  std::atomic<int> hits = 0;
  MainWindow window = MakeWindow({.usageHit = [&] { ++hits; }});
  window.OnCreated();
  // The hook may run on another thread, so hits is atomic and is read only after JoinThreads.
  rt.JoinThreads();
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(rt.GetText(MainCtl::编辑框5), "U");
  EXPECT_EQ(rt.GetText(MainCtl::编辑框7), "D");
  EXPECT_EQ(rt.GetText(MainCtl::编辑框6), "W");
  EXPECT_EQ(rt.GetText(MainCtl::编辑框9), "T");
  EXPECT_EQ(rt.GetText(MainCtl::编辑框10), "Z");
  EXPECT_EQ(rt.GetText(MainCtl::编辑框3), "R\r\nR");
  EXPECT_EQ(state.Get().settings, s);
  EXPECT_EQ(rt.GetText(MainCtl::标签14), Gbk("当前版本："));  // no version information
}

TEST_F(MainWindowTest, SaveWritesFileAndRestoresStatus) {
  MainWindow window = MakeWindow();
  window.OnCreated();
  rt.SetText(MainCtl::编辑框5, "http://site.test/");
  rt.SetText(MainCtl::编辑框3, "a\r\nb");
  window.OnChooseAddress(MainCtl::标签12);  // nothing stored yet: empties 编辑框6
  rt.SetText(MainCtl::编辑框9, "http://api.test/daily");
  window.OnSave();
  // 站长工具 is left empty in expected because OnChooseAddress cleared 编辑框6 before this first save.
  Settings expected{
      .网址 = "http://site.test/", .熊掌天工具 = "http://api.test/daily", .采集 = "a\r\nb"};
  EXPECT_EQ(rt.File(kSettingsFileName), SettingsFileText(expected));
  EXPECT_EQ(state.Get().settings, expected);
  const std::vector<Text> statuses = rt.TextHistory(MainCtl::标签14);
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[statuses.size() - 2], Gbk("保存成功！"));
  EXPECT_EQ(statuses.back(), Version());
  // Exactly one wait of 5000 lies between the success text and the restored status.
  EXPECT_EQ(rt.Waits(), std::vector<int>{5000});

  // The daily address chosen and saved lands in the 站长工具 record.
  window.OnChooseAddress(MainCtl::标签12);
  window.OnSave();
  EXPECT_EQ(ParseSettingsText(*rt.File(kSettingsFileName)).站长工具, "http://api.test/daily");
}

// When writing fails, the failure text is shown, then the status is restored, and the file still
// holds the old 网址.
TEST_F(MainWindowTest, FailedSaveIsReportedAndKeepsOldFile) {
  rt.SetFile(kSettingsFileName, SettingsFileText({.网址 = "old"}));
  MainWindow window = MakeWindow();
  window.OnCreated();
  rt.SetText(MainCtl::编辑框5, "new");
  rt.SetWriteFails(true);
  window.OnSave();
  const std::vector<Text> statuses = rt.TextHistory(MainCtl::标签14);
  EXPECT_EQ(statuses[statuses.size() - 2], Gbk("保存失败！"));
  EXPECT_EQ(statuses.back(), Version());
  EXPECT_EQ(ParseSettingsText(*rt.File(kSettingsFileName)).网址, "old");
}

// 标签13, 标签12 and 标签11 each copy their stored setting into 编辑框6 and empty 编辑框4 and 超级列表框1. 标签12
// expects "" because no 熊掌天工具 was stored.
TEST_F(MainWindowTest, AddressLabelsUseStoredSettingsAndClearLogAndList) {
  rt.SetFile(kSettingsFileName, SettingsFileText({.站长工具 = "W", .熊掌周工具 = "Z"}));
  MainWindow window = MakeWindow();
  window.OnCreated();
  const struct {
    MainCtl label;
    Text expected;
  } cases[] = {{MainCtl::标签13, "Z"}, {MainCtl::标签12, ""}, {MainCtl::标签11, "W"}};
  for (const auto& c : cases) {
    rt.SetText(MainCtl::编辑框6, "typed");
    rt.SetText(MainCtl::编辑框9, "box only");  // the boxes are not what the labels read
    rt.SetText(MainCtl::编辑框4, "log");
    rt.ListInsert(MainCtl::超级列表框1);
    window.OnChooseAddress(c.label);
    EXPECT_EQ(rt.GetText(MainCtl::编辑框6), c.expected);
    EXPECT_EQ(rt.GetText(MainCtl::编辑框4), "");
    EXPECT_EQ(rt.ListCount(MainCtl::超级列表框1), 0);
  }
}

// Repeated show and hide calls must leave the same visibility as a single call. Clicking the list
// copies column 1 of the selected row, and a selection of -1 gives an empty clipboard.
TEST_F(MainWindowTest, HelpPanelAndListClick) {
  MainWindow window = MakeWindow();
  window.OnShowHelp();
  window.OnShowHelp();
  EXPECT_TRUE(rt.IsVisible(MainCtl::标签2));
  EXPECT_TRUE(rt.IsVisible(MainCtl::标签3));
  EXPECT_TRUE(rt.IsOnTop(MainCtl::标签3));  // "关闭" lies over the help text
  window.OnHideHelp();
  window.OnHideHelp();
  EXPECT_FALSE(rt.IsVisible(MainCtl::标签2));
  EXPECT_FALSE(rt.IsVisible(MainCtl::标签3));

  for (int i = 0; i < 3; ++i) {
    const int n = rt.ListInsert(MainCtl::超级列表框1);
    rt.ListSetText(MainCtl::超级列表框1, n, 1, "http://site.test/" + std::to_string(i));
  }
  rt.SetListSelection(MainCtl::超级列表框1, 2);
  window.OnListClick();
  EXPECT_EQ(rt.Clipboard(), "http://site.test/2");
  rt.SetListSelection(MainCtl::超级列表框1, -1);
  window.OnListClick();
  EXPECT_EQ(rt.Clipboard(), "");
}

// Each tick adds one to 标签14's left edge, and at 256 the edge returns to 0.
TEST_F(MainWindowTest, StatusTimerCreepsAndJumpsBack) {
  MainWindow window = MakeWindow();
  rt.SetLeft(MainCtl::标签14, 10);
  window.OnStatusTimer();
  EXPECT_EQ(rt.Left(MainCtl::标签14), 11);
  rt.SetLeft(MainCtl::标签14, 256);  // 0.4 x 640
  window.OnStatusTimer();
  EXPECT_EQ(rt.Left(MainCtl::标签14), 0);
}

}  // namespace
}  // namespace quorvel
