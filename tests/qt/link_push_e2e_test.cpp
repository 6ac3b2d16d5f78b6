// The real program does its main job: "提 交" fetches a loopback page, lists its links, posts
// each to a loopback API and shows statuses and replies, then returns to its resting state.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/settings_file.h"
#include "qt/main_window_form.h"
#include "qt/program.h"
#include "qt/qt_text.h"
#include "qt/report_list.h"
#include "support/loopback_server.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

TEST(LinkPushEndToEnd, ButtonPostsEveryLinkAndShowsTheResults) {
  LoopbackServer site([](const RecordedRequest&) {
    return Reply::Ok(Gbk("<ul>\r\n<li><a href=\"/p/1.html\">一</a></li>\r\n"
                         "<li><a href=\"/p/2.html\">二</a></li>\r\n"
                         "<li><a href=\"/p/3.html\">三</a></li>\r\n</ul>"),
                     "Content-Type: text/html; charset=gbk\r\n");
  });
  std::atomic<int> replies = 0;
  LoopbackServer api([&](const RecordedRequest& r) {
    if (r.body.find("/p/3.html") != std::string::npos)
      return Reply::Http("400 Bad Request", "[bad]");
    return Reply::Ok("{\"remain\":" + std::to_string(99 - ++replies) + "}");
  });

  const fs::path dir =
      fs::temp_directory_path() / ("quorvel-push-e2e-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  const Text api_url = api.Url("/urls?site=https://www.example.test&token=abc");
  std::ofstream(dir / "info.ini", std::ios::binary)
      << SettingsFileText({.collectUrl = site.Url("/list.html"),
                           .mainDomain = "https://www.example.test",
                           .webmasterApi = api_url,
                           .collectRule = "<a href=\"(.*?)\">"});

  Program program;
  program.Start();
  MainWindowForm& window = program.Window();
  auto* status = window.findChild<QLabel*>(ObjectName(MainCtl::StatusLine));
  const QString saved = status->text();
  EXPECT_EQ(saved, u"当前版本：2.0.0.0"_qs);
  window.findChild<QLineEdit*>(ObjectName(MainCtl::ExtraHeaders))->setText(u"X-Token: e2e"_qs);

  auto* button = window.findChild<QPushButton*>(ObjectName(MainCtl::SubmitButton));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(status->text(), u"数据获取中，请稍等.."_qs);
  EXPECT_FALSE(button->isEnabled());

  // At "提交完成" every request is done and the list still shows the results.
  QTRY_COMPARE_WITH_TIMEOUT(status->text(), u"提交完成"_qs, 20000);
  auto* list = window.findChild<ReportList*>(ObjectName(MainCtl::LinkList));
  ASSERT_NE(list, nullptr);
  ReportListModel& rows = list->Rows();
  ASSERT_EQ(rows.rowCount(), 3);
  const char* const expected_status[] = {"200 OK", "200 OK", "400 Bad Request"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.Text(i, 0), QString::number(i + 1));
    EXPECT_EQ(rows.Text(i, 1), u"https://www.example.test/p/%1.html"_qs.arg(i + 1));
    EXPECT_EQ(rows.Text(i, 2), QString::fromLatin1(expected_status[i]));
  }
  EXPECT_EQ(window.findChild<QPlainTextEdit*>(ObjectName(MainCtl::PageLog))->toPlainText(),
            u"{\"remain\":98}{\"remain\":97}[bad]"_qs);

  const std::vector<RecordedRequest> posts = api.Requests();
  ASSERT_EQ(posts.size(), 3u);
  for (std::size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].method, "POST");
    EXPECT_EQ(posts[i].target, "/urls?site=https://www.example.test&token=abc");
    EXPECT_EQ(posts[i].body, "https://www.example.test/p/" + std::to_string(i + 1) + ".html");
    EXPECT_EQ(posts[i].Header("X-Token"), "e2e");
    EXPECT_EQ(posts[i].Header("User-Agent"),
              "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)");
  }
  EXPECT_EQ(site.RequestCount(), 1u);

  QTRY_COMPARE_WITH_TIMEOUT(status->text(), saved, 20000);
  QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
  EXPECT_EQ(rows.rowCount(), 0);

  program.Shutdown();
  fs::current_path("/");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvel
