// The real quorvel.exe under a window system: MainWindow appears with its controls at the form's
// places, shows the version from its own version resource, a save writes info.ini's exact bytes,
// and Tab moves through the controls in reading order.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>

#include "job/settings_file.h"
#include "support/program_folder.h"
#include "text/encoding.h"
#include "win/program_driver.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::PollUntil;
using test::ProgramDriver;
using test::Utf8ToWide;

TEST(MainWindowGui, AppearsWithItsControlsAtTheirPlaces) {
  ProgramDriver program;
  ASSERT_TRUE(program.Started());
  HWND main = program.WaitForMainWindow();
  ASSERT_NE(main, nullptr) << program.State();

  wchar_t caption[32] = {};
  ::GetWindowTextW(main, caption, 32);
  EXPECT_STREQ(caption, L"Quorvel");
  RECT outer{};
  ::GetWindowRect(main, &outer);
  EXPECT_EQ(outer.right - outer.left, 640);
  EXPECT_EQ(outer.bottom - outer.top, 480);

  struct Expected {
    const char* name;
    RECT place;  // left, top, right, bottom in the client area
    bool visible;
  };
  const Expected expected[] = {
      {"超级列表框1", {8, 8, 232, 432}, true}, {"编辑框3", {240, 8, 408, 88}, true},
      {"编辑框6", {240, 288, 408, 320}, true}, {"编辑框9", {240, 288, 408, 320}, false},
      {"标签12", {306, 320, 344, 336}, true},  {"编辑框5", {236, 341, 412, 373}, true},
      {"按钮1", {280, 400, 376, 432}, true},   {"编辑框4", {416, 8, 624, 432}, true},
      {"标签2", {120, 72, 536, 304}, false},   {"标签14", {0, 432, 632, 450}, true},
      {"标签15", {417, 435, 633, 459}, false},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    HWND control = program.Control(e.name);
    ASSERT_NE(control, nullptr);
    const RECT r = program.Place(e.name);
    EXPECT_EQ(r.left, e.place.left);
    EXPECT_EQ(r.top, e.place.top);
    EXPECT_EQ(r.right, e.place.right);
    EXPECT_EQ(r.bottom, e.place.bottom);
    EXPECT_EQ(::IsWindowVisible(control) != FALSE, e.visible);
  }

  const char* const titles[] = {"id", "dizhi", "是否成功"};
  const int widths[] = {50, 100, 70};
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(program.ColumnTitle("超级列表框1", column), Utf8ToWide(titles[column]));
    EXPECT_EQ(program.ColumnWidth("超级列表框1", column), widths[column]);
  }
  EXPECT_EQ(program.Text("按钮1"), Utf8ToWide("提 交"));
  // The version comes from the executable's own version resource.
  EXPECT_EQ(program.Text("标签14"), Utf8ToWide("当前版本：2.0.0.0"));
}

TEST(MainWindowGui, SaveWritesTheExactSettingsBytes) {
  struct Case {
    const char* what;
    Settings typed;  // UTF-8 values typed into the boxes
    std::size_t size;
  };
  const Case cases[] = {
      {"empty boxes", {}, 82},
      {"typed values",
       {.collectUrl = "http://站点.test/列表.html",
        .mainDomain = "http://站点.test",
        .webmasterApi = "http://api.test/urls?site=a&token=b",
        .collectRule = "<a href=\"(.*?)\">"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDriver program;
    ASSERT_NE(program.WaitForMainWindow(), nullptr) << program.State();
    program.SetText("编辑框5", Utf8ToWide(c.typed.collectUrl));
    program.SetText("编辑框7", Utf8ToWide(c.typed.mainDomain));
    program.SetText("编辑框6", Utf8ToWide(c.typed.webmasterApi));
    program.SetText("编辑框3", Utf8ToWide(c.typed.collectRule));
    program.Click("标签10");

    const fs::path ini = program.Folder() / "info.ini";
    ASSERT_TRUE(PollUntil([&] { return fs::exists(ini); }));
    const Text expected = SettingsFileText({.collectUrl = Gbk(c.typed.collectUrl),
                                            .mainDomain = Gbk(c.typed.mainDomain),
                                            .webmasterApi = Gbk(c.typed.webmasterApi),
                                            .collectRule = Gbk(c.typed.collectRule)});
    EXPECT_EQ(test::FileText(ini), expected);
    if (c.size != 0) {
      EXPECT_EQ(test::FileText(ini).size(), c.size);
    }
    EXPECT_TRUE(PollUntil([&] { return program.Text("标签14") == Utf8ToWide("保存成功！"); }));
  }
}

// Presses Tab (with `held` keys down) and waits for the focus to move; where it is then.
std::string Tab(const ProgramDriver& program, std::initializer_list<WORD> held = {}) {
  const std::string before = program.Focused();
  if (!program.PressKey(VK_TAB, held)) return "(not in front)";
  PollUntil([&] { return program.Focused() != before; });
  return program.Focused();
}

TEST(MainWindowGui, TabGoesThroughTheControlsInReadingOrder) {
  ProgramDriver program;
  ASSERT_NE(program.WaitForMainWindow(), nullptr) << program.State();
  program.SetText("编辑框3", L"rule");
  ASSERT_TRUE(program.BringToFront());
  // The focus starts on the first control, then goes down the middle column to the log and
  // round again; Shift+Tab goes back.
  ASSERT_TRUE(PollUntil([&] { return program.Focused() == "超级列表框1"; })) << program.Focused();
  for (const char* name : {"编辑框3", "编辑框2", "编辑框1", "编辑框7", "编辑框6", "编辑框5",
                           "按钮1", "编辑框4", "超级列表框1"}) {
    EXPECT_EQ(Tab(program), name);
  }
  EXPECT_EQ(Tab(program, {VK_SHIFT}), "编辑框4");
  EXPECT_EQ(Tab(program), "超级列表框1");

  // Ctrl+Tab types a tab into a multi-line box and stays there; Tab leaves it and types nothing.
  ASSERT_EQ(Tab(program), "编辑框3");
  ASSERT_TRUE(program.PressKey(VK_END));  // Tab selected the whole text
  ASSERT_TRUE(program.PressKey(VK_TAB, {VK_CONTROL}));
  PollUntil([&] { return program.Text("编辑框3") == L"rule\t"; });
  EXPECT_EQ(program.Text("编辑框3"), L"rule\t");
  EXPECT_EQ(program.Focused(), "编辑框3");
  EXPECT_EQ(Tab(program), "编辑框2");
  EXPECT_EQ(program.Text("编辑框3"), L"rule\t");

  // 提 交 pressed from the keyboard is disabled for the run: the focus goes on to the next
  // control and Tab still moves it.
  for (int i = 0; i < 10 && program.Focused() != "按钮1"; ++i) Tab(program);
  ASSERT_EQ(program.Focused(), "按钮1");
  ASSERT_TRUE(program.PressKey(VK_SPACE));
  PollUntil([&] { return program.Focused() != "按钮1"; });
  EXPECT_EQ(program.Focused(), "编辑框4");
  EXPECT_EQ(Tab(program), "超级列表框1");
}

}  // namespace
}  // namespace quorvel
