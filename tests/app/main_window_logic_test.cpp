/*
 * Drives MainWindowLogic against a FakeRuntime that records control texts, files, list rows,
 * clipboard, visibility and waits, with an AppState that the logic writes into. A test builds the
 * logic and calls OnCreated, which reads the settings file into the boxes and the status line. It
 * then fires handlers such as OnSave, OnChooseAddress, OnShowHelp, OnListClick and OnStatusTimer.
 * Assertions read the runtime's text history and files, and the AppState. Hooks given at
 * construction let a test see the usage hit and the update check started during creation, and the
 * order they run in.
 */
#include "app/main_window_logic.h"

#include <gtest/gtest.h>

#include "app/controls.h"
#include "support/fake_runtime.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

using test::FakeRuntime;

// Each test gets a fresh FakeRuntime and AppState, and MakeWindow binds the logic to both.
// Whatever the logic writes can then be read back through either one.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowLogic MakeWindow(MainWindowHooks hooks = {}) {
    return MainWindowLogic(rt, state, std::move(hooks));
  }

  FakeRuntime rt;
  AppState state;
};

// This is the status text shown after creation when the runtime's version is left as it is by
// SetVersion. It is built once in a function-local static and compared byte for byte with the GBK
// text the logic writes.
const Text& Version() {
  static const Text text = Gbk("当前版本：2.0.0.0");
  return text;
}

// With no settings file, every box is still written once with an empty value. The status line gets
// the version text, currentVersion becomes "2.0" and no file appears on disk.
TEST_F(MainWindowTest, CreatedWithoutSettingsFile) {
  std::vector<std::string> order;
  // The update-check hook copies savedStatusText at the moment it runs. The order vector therefore
  // shows whether the check came after that text was stored.
  MainWindowLogic window =
      MakeWindow({.usageHit = [&](std::stop_token) {},
                  .updateCheck = [&] { order.push_back("check:" + state.Get().savedStatusText); }});
  window.OnCreated();
  for (const MainCtl c : {MainCtl::CollectRule, MainCtl::CollectUrl, MainCtl::ApiAddress,
                          MainCtl::MainDomain, MainCtl::DailyApi, MainCtl::WeeklyApi}) {
    EXPECT_EQ(rt.GetText(c), "");
    EXPECT_EQ(rt.TextHistory(c).size(), 1u);  // emptied even when the value is empty
  }
  EXPECT_EQ(rt.GetText(MainCtl::StatusLine), Version());
  EXPECT_EQ(state.Get().currentVersion, "2.0");
  EXPECT_EQ(state.Get().savedStatusText, Version());
  // The update check runs last, after the saved status text exists.
  EXPECT_EQ(order, std::vector<std::string>{"check:" + Version()});
  EXPECT_FALSE(rt.File(kSettingsFileName).has_value());  // nothing created until saved
}

// A full file fills each box from its own setting and starts the usage hit exactly once. With
// SetVersion(""), the status line shows only the prefix.
TEST_F(MainWindowTest, CreatedWithSettingsFileFillsBoxesAndStartsUsageHit) {
  Settings s{.collectUrl = "U",
             .mainDomain = "D",
             .webmasterApi = "W",
             .dailyApi = "T",
             .weeklyApi = "Z",
             .collectRule = "R\r\nR"};
  rt.SetFile(kSettingsFileName, SettingsFileText(s));
  rt.SetVersion("");
  std::atomic<int> hits = 0;
  MainWindowLogic window = MakeWindow({.usageHit = [&](std::stop_token) { ++hits; }});
  window.OnCreated();
  // The usage hit runs on a worker, so the test waits up to 30 seconds for it before reading the
  // counter. hits is atomic because the hook runs on that worker's thread.
  ASSERT_TRUE(window.UsageHitWorker().WaitFor(std::chrono::seconds(30)));
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(rt.GetText(MainCtl::CollectUrl), "U");
  EXPECT_EQ(rt.GetText(MainCtl::MainDomain), "D");
  EXPECT_EQ(rt.GetText(MainCtl::ApiAddress), "W");
  EXPECT_EQ(rt.GetText(MainCtl::DailyApi), "T");
  EXPECT_EQ(rt.GetText(MainCtl::WeeklyApi), "Z");
  EXPECT_EQ(rt.GetText(MainCtl::CollectRule), "R\r\nR");
  EXPECT_EQ(state.Get().settings, s);
  EXPECT_EQ(rt.GetText(MainCtl::StatusLine), Gbk("当前版本："));  // no version information
}

TEST_F(MainWindowTest, SaveWritesFileAndRestoresStatus) {
  MainWindowLogic window = MakeWindow();
  window.OnCreated();
  rt.SetText(MainCtl::CollectUrl, "http://site.test/");
  rt.SetText(MainCtl::CollectRule, "a\r\nb");
  // Because the daily label finds no stored address, ApiAddress is emptied, and the first save
  // stores webmasterApi as empty. That is why expected leaves that field unset.
  window.OnChooseAddress(MainCtl::ChooseDaily);  // nothing stored yet: empties ApiAddress
  rt.SetText(MainCtl::DailyApi, "http://api.test/daily");
  window.OnSave();
  Settings expected{.collectUrl = "http://site.test/",
                    .dailyApi = "http://api.test/daily",
                    .collectRule = "a\r\nb"};
  EXPECT_EQ(rt.File(kSettingsFileName), SettingsFileText(expected));
  EXPECT_EQ(state.Get().settings, expected);
  const std::vector<Text> statuses = rt.TextHistory(MainCtl::StatusLine);
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[statuses.size() - 2], Gbk("保存成功！"));
  EXPECT_EQ(statuses.back(), Version());
  // The success text stays for one wait of 5000 before savedStatusText is put back, and that is
  // the only wait recorded.
  EXPECT_EQ(rt.Waits(), std::vector<int>{5000});

  // The daily address chosen and saved lands in the 站长工具 record.
  window.OnChooseAddress(MainCtl::ChooseDaily);
  window.OnSave();
  EXPECT_EQ(ParseSettingsText(*rt.File(kSettingsFileName)).webmasterApi, "http://api.test/daily");
}

// Each box loads one distinct letter and, once retyped, must save into its own field. If two keys
// were swapped, the loaded or saved values would show up in the wrong place.
TEST_F(MainWindowTest, EachBoxLoadsAndSavesItsOwnSetting) {
  rt.SetFile(kSettingsFileName, SettingsFileText({.collectUrl = "U",
                                                  .mainDomain = "D",
                                                  .webmasterApi = "W",
                                                  .dailyApi = "T",
                                                  .weeklyApi = "Z",
                                                  .collectRule = "R"}));
  MainWindowLogic window = MakeWindow();
  window.OnCreated();
  const struct {
    MainCtl box;
    Text loaded;
    Text typed;
  } boxes[] = {
      {MainCtl::CollectUrl, "U", "u2"}, {MainCtl::MainDomain, "D", "d2"},
      {MainCtl::ApiAddress, "W", "w2"}, {MainCtl::DailyApi, "T", "t2"},
      {MainCtl::WeeklyApi, "Z", "z2"},  {MainCtl::CollectRule, "R", "r2"},
  };
  for (const auto& b : boxes) {
    EXPECT_EQ(rt.GetText(b.box), b.loaded) << FormName(b.box);
    rt.SetText(b.box, b.typed);
  }
  window.OnSave();
  const Settings saved{.collectUrl = "u2",
                       .mainDomain = "d2",
                       .webmasterApi = "w2",
                       .dailyApi = "t2",
                       .weeklyApi = "z2",
                       .collectRule = "r2"};
  EXPECT_EQ(state.Get().settings, saved);
  EXPECT_EQ(rt.File(kSettingsFileName), SettingsFileText(saved));
}

// With writes failing, the failure text shows before the status is restored, and the file on disk
// still parses to the old value.
TEST_F(MainWindowTest, FailedSaveIsReportedAndKeepsOldFile) {
  rt.SetFile(kSettingsFileName, SettingsFileText({.collectUrl = "old"}));
  MainWindowLogic window = MakeWindow();
  window.OnCreated();
  rt.SetText(MainCtl::CollectUrl, "new");
  rt.SetWriteFails(true);
  window.OnSave();
  const std::vector<Text> statuses = rt.TextHistory(MainCtl::StatusLine);
  EXPECT_EQ(statuses[statuses.size() - 2], Gbk("保存失败！"));
  EXPECT_EQ(statuses.back(), Version());
  EXPECT_EQ(ParseSettingsText(*rt.File(kSettingsFileName)).collectUrl, "old");
}

// For an unreadable file, OnCreated asks the runtime to remove stale temporaries for the settings
// file and shows a notice. savedStatusText still holds the version. The next save writes a new
// file holding the boxes' values, with the old one kept beside it.
TEST_F(MainWindowTest, AnUnreadableFileIsNamedAtStartAndKeptAsideByTheSave) {
  rt.SetUnreadable(kSettingsFileName);
  MainWindowLogic window = MakeWindow();
  window.OnCreated();
  EXPECT_EQ(rt.StaleTemporariesRemoved(), std::vector<std::filesystem::path>{kSettingsFileName});
  EXPECT_EQ(rt.GetText(MainCtl::StatusLine),
            Gbk("无法读取 info.ini，设置未载入；保存时原文件将改名保留"));
  EXPECT_EQ(state.Get().savedStatusText, Version());  // what a run or a save goes back to
  rt.SetText(MainCtl::CollectUrl, "U");
  window.OnSave();
  EXPECT_EQ(rt.TextHistory(MainCtl::StatusLine).back(), Version());
  EXPECT_TRUE(rt.Exists("info.ini.unreadable"));  // the unread file, under another name
  ASSERT_TRUE(rt.File(kSettingsFileName).has_value());
  EXPECT_EQ(ParseSettingsText(*rt.File(kSettingsFileName)).collectUrl, "U");
}

// Each case gets its own FakeRuntime and AppState, so a file kept aside by one case cannot satisfy
// the Exists check of another.
TEST_F(MainWindowTest, AFileOfAnotherEncodingIsNamedAtStartAndSavedAsGbk) {
  const Settings s{.collectUrl = "http://site.test/", .webmasterApi = "http://api.test/?token=t"};
  const std::string utf8 = Cp936ToUtf8(SettingsFileText(s));
  // lossy comes from a file whose only value is "@". That byte can then be swapped for a four-byte
  // emoji, which GBK cannot hold, so the load shows "?" in its place.
  const std::string lossy = Cp936ToUtf8(SettingsFileText({.collectUrl = "@"}));
  const struct {
    const char* what;
    Bytes file;
    Text notice;         // the status line after start
    Settings loaded;     // in the boxes
    const char* keptAs;  // the original under this name after the save, or nothing kept
  } cases[] = {
      {"UTF-8", utf8, Gbk("info.ini 为 UTF-8 编码，已按 UTF-8 读取；保存时将写为 GBK"), s, nullptr},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8,
       Gbk("info.ini 为 UTF-8 编码，已按 UTF-8 读取；保存时将写为 GBK"), s, nullptr},
      {"UTF-8 with an emoji",
       lossy.substr(0, lossy.find('@')) + "\xF0\x9F\x98\x80" + lossy.substr(lossy.find('@') + 1),
       Gbk("info.ini 为 UTF-8 编码，GBK 没有的字符已换成“?”；保存时原文件将改名保留"),
       {.collectUrl = "?"},
       "info.ini.utf8"},
      {"no setting found",
       "[settings]\r\nurl=x\r\n",
       Gbk("info.ini 中找不到设置，未载入；保存时原文件将改名保留"),
       {},
       "info.ini.unreadable"},
  };
  for (const auto& c : cases) {
    FakeRuntime files;
    files.SetFile(kSettingsFileName, c.file);
    AppState values;
    MainWindowLogic window(files, values, {});
    window.OnCreated();
    EXPECT_EQ(files.GetText(MainCtl::StatusLine), c.notice) << c.what;
    EXPECT_EQ(files.GetText(MainCtl::CollectUrl), c.loaded.collectUrl) << c.what;
    EXPECT_EQ(files.GetText(MainCtl::ApiAddress), c.loaded.webmasterApi) << c.what;
    EXPECT_EQ(values.Get().savedStatusText, Version()) << c.what;
    window.OnSave();
    // Whatever the encoding read, the save writes the GBK text of exactly what was loaded.
    EXPECT_EQ(files.File(kSettingsFileName), SettingsFileText(c.loaded)) << c.what;
    EXPECT_EQ(files.TextHistory(MainCtl::StatusLine).back(), Version()) << c.what;
    if (c.keptAs != nullptr) {
      EXPECT_EQ(files.File(c.keptAs), c.file) << c.what;
    }
    // Only the cases with keptAs may leave a file under either aside name; every other case must
    // leave none.
    EXPECT_EQ(files.Exists("info.ini.utf8") || files.Exists("info.ini.unreadable"),
              c.keptAs != nullptr)
        << c.what;
  }
}

// The file carries bytes after a zero byte. Because the boxes still hold what was read, the save
// leaves the file untouched yet still shows the success text at history index 1.
TEST_F(MainWindowTest, AnUnchangedSaveLeavesTheFileAsItIs) {
  const Bytes file = SettingsFileText({.collectUrl = "U"}) + std::string("\0tail", 5);
  rt.SetFile(kSettingsFileName, file);
  MainWindowLogic window = MakeWindow();
  window.OnCreated();
  window.OnSave();
  EXPECT_EQ(rt.File(kSettingsFileName), file);
  EXPECT_EQ(rt.TextHistory(MainCtl::StatusLine).at(1), Gbk("保存成功！"));
  // Changed meanwhile on disk: the save writes what the boxes hold.
  rt.SetFile(kSettingsFileName, file + "x");
  window.OnSave();
  // The zero-byte tail is gone, so the unchanged check compares against the bytes on disk, not
  // just against the settings values.
  EXPECT_EQ(rt.File(kSettingsFileName), SettingsFileText({.collectUrl = "U"}));
}

// Each label copies its stored setting (weeklyApi, dailyApi or webmasterApi) into ApiAddress,
// whatever the boxes hold. It also empties PageLog and LinkList. The daily case expects "" because
// the file stored no dailyApi.
TEST_F(MainWindowTest, AddressLabelsUseStoredSettingsAndClearLogAndList) {
  rt.SetFile(kSettingsFileName, SettingsFileText({.webmasterApi = "W", .weeklyApi = "Z"}));
  MainWindowLogic window = MakeWindow();
  window.OnCreated();
  const struct {
    MainCtl label;
    Text expected;
  } cases[] = {
      {MainCtl::ChooseWeekly, "Z"}, {MainCtl::ChooseDaily, ""}, {MainCtl::ChooseWebmaster, "W"}};
  for (const auto& c : cases) {
    rt.SetText(MainCtl::ApiAddress, "typed");
    rt.SetText(MainCtl::DailyApi, "box only");  // the boxes are not what the labels read
    rt.SetText(MainCtl::PageLog, "log");
    rt.ListInsert(MainCtl::LinkList);
    window.OnChooseAddress(c.label);
    EXPECT_EQ(rt.GetText(MainCtl::ApiAddress), c.expected);
    EXPECT_EQ(rt.GetText(MainCtl::PageLog), "");
    EXPECT_EQ(rt.ListCount(MainCtl::LinkList), 0);
  }
}

// Showing or hiding twice must leave the same state as once. A list click copies column 1 of the
// selected row, and a selection of -1 leaves the clipboard empty.
TEST_F(MainWindowTest, HelpPanelAndListClick) {
  MainWindowLogic window = MakeWindow();
  window.OnShowHelp();
  window.OnShowHelp();
  EXPECT_TRUE(rt.IsVisible(MainCtl::HelpPanel));
  EXPECT_TRUE(rt.IsVisible(MainCtl::HelpClose));
  EXPECT_TRUE(rt.IsOnTop(MainCtl::HelpClose));  // "关闭" lies over the help text
  window.OnHideHelp();
  window.OnHideHelp();
  EXPECT_FALSE(rt.IsVisible(MainCtl::HelpPanel));
  EXPECT_FALSE(rt.IsVisible(MainCtl::HelpClose));

  for (int i = 0; i < 3; ++i) {
    const int n = rt.ListInsert(MainCtl::LinkList);
    rt.ListSetText(MainCtl::LinkList, n, 1, "http://site.test/" + std::to_string(i));
  }
  rt.SetListSelection(MainCtl::LinkList, 2);
  window.OnListClick();
  EXPECT_EQ(rt.Clipboard(), "http://site.test/2");
  rt.SetListSelection(MainCtl::LinkList, -1);
  window.OnListClick();
  EXPECT_EQ(rt.Clipboard(), "");
}

TEST_F(MainWindowTest, TheFileEndsAtItsFirstZeroByte) {
  // The record behind the zero is the only one with its key: read past the zero, it would fill
  // the rule box.
  rt.SetFile(kSettingsFileName, Gbk("网址='U'；") + std::string(1, '\0') + Gbk("采集='no'；"));
  MakeWindow().OnCreated();
  EXPECT_EQ(rt.GetText(MainCtl::CollectUrl), "U");
  EXPECT_EQ(rt.GetText(MainCtl::CollectRule), "");
}

// Each tick moves the status line one pixel right. When its left equals two fifths of the window
// width exactly, it jumps back to 0: for 640 that mark is 256.
TEST_F(MainWindowTest, StatusTimerCreepsAndJumpsBackAtTwoFifthsOfTheWidth) {
  MainWindowLogic window = MakeWindow();
  rt.SetMainWindowWidth(640);
  rt.SetLeft(MainCtl::StatusLine, 10);
  window.OnStatusTimer();
  EXPECT_EQ(rt.Left(MainCtl::StatusLine), 11);
  rt.SetLeft(MainCtl::StatusLine, 256);  // 0.4 x 640
  window.OnStatusTimer();
  EXPECT_EQ(rt.Left(MainCtl::StatusLine), 0);
  // A width whose two fifths is no whole pixel is never met: the line creeps on.
  rt.SetMainWindowWidth(638);
  rt.SetLeft(MainCtl::StatusLine, 255);
  window.OnStatusTimer();
  EXPECT_EQ(rt.Left(MainCtl::StatusLine), 256);
}

}  // namespace
}  // namespace quorvel
