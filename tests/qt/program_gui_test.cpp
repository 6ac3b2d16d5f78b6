// The whole program: the icon its windows carry, and saving the settings in a folder that cannot
// be written (the program installed somewhere read-only).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "job/settings_file.h"
#include "qt/main_window_form.h"
#include "qt/program.h"
#include "qt/qt_runtime.h"
#include "qt/qt_text.h"
#include "support/program_folder.h"
#include "support/without_dac_override.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class ProgramGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvel-program-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    fs::current_path(dir_);
    std::ofstream(dir_ / "info.ini", std::ios::binary) << SettingsFileText(settings_);
  }
  void TearDown() override {
    program_.Shutdown();
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::current_path("/");
    fs::remove_all(dir_);
  }

  QLabel* StatusLabel() {
    return program_.Window().findChild<QLabel*>(ObjectName(MainCtl::StatusLine));
  }
  // Clicks "保存" and returns the status line as shown while the save waits with events running.
  QString SaveAndCatchStatus() {
    QString shown;
    QTimer::singleShot(0, &program_.Window(), [&] { shown = StatusLabel()->text(); });
    QTest::mouseClick(program_.Window().findChild<QLabel*>(ObjectName(MainCtl::SaveLink)),
                      Qt::LeftButton);
    return shown;
  }

  const Settings settings_{.collectUrl = "http://www.example.com/news/list_1.html",
                           .mainDomain = "http://www.example.com",
                           .webmasterApi = "http://127.0.0.1:1/urls?site=www.example.com",
                           .collectRule = Gbk("<a href=\"(/news/\\d+\\.html)\">新闻")};
  fs::path dir_;
  Program program_;
};

TEST_F(ProgramGuiTest, WindowsCarryTheProgramIcon) {
  program_.Start();
  const QIcon icon = QApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(32, 32).toImage();
  ASSERT_EQ(image.size(), QSize(32, 32));
  // The blue tile of the drawing, not an empty or placeholder image.
  const QColor tile = image.pixelColor(4, 16);
  EXPECT_GT(tile.blue(), 150);
  EXPECT_LT(tile.red(), 100);
  EXPECT_EQ(program_.Window().windowIcon().cacheKey(), icon.cacheKey());
  // Qt reads the PNG itself: no image format plugin (nor libjpeg with one) is loaded for it.
  std::ifstream maps("/proc/self/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
  EXPECT_EQ(mapped.find("/imageformats/"), std::string::npos);
}

TEST_F(ProgramGuiTest, AFolderNotWritableIsSavedIntoInPlaceOrReportsTheFailure) {
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  std::optional<test::WithoutDacOverride> lowered;
  if (test::CanCreateFileIn(dir_)) lowered.emplace();
  if (test::CanCreateFileIn(dir_)) GTEST_SKIP() << "this process writes into read-only folders";

  program_.Start();
  QtRuntime& rt = program_.Runtime();
  EXPECT_EQ(rt.GetText(MainCtl::CollectUrl), settings_.collectUrl);
  EXPECT_EQ(rt.GetText(MainCtl::CollectRule), settings_.collectRule);

  // info.ini itself may be written: it is rewritten where it is.
  rt.SetText(MainCtl::CollectUrl, "http://www.example.com/news/list_2.html");
  EXPECT_EQ(SaveAndCatchStatus(), u"保存成功！"_qs);
  Settings saved = settings_;
  saved.collectUrl = "http://www.example.com/news/list_2.html";
  EXPECT_EQ(test::FileText(dir_ / "info.ini"), SettingsFileText(saved));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // Neither the folder nor the file: the save fails and the file stays whole.
  fs::permissions(dir_ / "info.ini", fs::perms::owner_read | fs::perms::group_read);
  const std::string before = test::FileText(dir_ / "info.ini");
  rt.SetText(MainCtl::CollectUrl, "http://www.example.com/news/list_3.html");
  EXPECT_EQ(SaveAndCatchStatus(), u"保存失败！"_qs);
  EXPECT_EQ(StatusLabel()->text(), u"当前版本：2.0.0.0"_qs);
  EXPECT_EQ(test::FileText(dir_ / "info.ini"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ProgramGuiTest, AnUnchangedSaveGivesBackTheFileByteForByte) {
  // A rule with a lone LF and a lone CR, a domain with bytes that are no GBK, and bytes behind a
  // zero: none of it is the program's way of writing, all of it survives.
  Settings odd = settings_;
  odd.collectRule = "<li>\n(.*?)\r</li>";
  odd.mainDomain = "http://\x81\x7f\xff.example.com";
  const std::string file = SettingsFileText(odd) + std::string("\0tail", 5);
  std::ofstream(dir_ / "info.ini", std::ios::binary | std::ios::trunc) << file;
  program_.Start();
  EXPECT_EQ(program_.Runtime().GetText(MainCtl::CollectRule), odd.collectRule);
  EXPECT_EQ(SaveAndCatchStatus(), u"保存成功！"_qs);
  EXPECT_EQ(test::FileText(dir_ / "info.ini"), file);

  // An edit of one box rewrites the file; the untouched boxes keep their bytes.
  program_.Runtime().SetText(MainCtl::CollectUrl, "http://www.example.com/other.html");
  EXPECT_EQ(SaveAndCatchStatus(), u"保存成功！"_qs);
  odd.collectUrl = "http://www.example.com/other.html";
  EXPECT_EQ(test::FileText(dir_ / "info.ini"), SettingsFileText(odd));
}

}  // namespace
}  // namespace quorvel
