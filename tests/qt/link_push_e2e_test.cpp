// The real program does its main job: "提 交" fetches a loopback page, lists its links, posts
// each to a loopback API and shows statuses and replies, then returns to its resting state.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "qt/main_window_form.h"
#include "qt/program.h"
#include "qt/qt_text.h"
#include "qt/qt_wait.h"
#include "qt/report_list.h"
#include "support/link_push_scene.h"
#include "support/program_folder.h"

namespace quorvel {
namespace {

using test::LinkPushScene;
using test::RecordedRequest;
using test::SettingsFolder;

// Writes the scene's settings into a folder named after this process id, starts the program, types
// an X-Token line into the extra-headers box and clicks the button. The click at once shows the
// fetching status and disables the button. Once the status reads 提交完成, there are three rows
// holding index, link and status, and the log holds the replies. The API has seen three POSTs
// carrying each link, the typed header and a fixed User-Agent, after a single page fetch. Then the
// version status returns, the button is enabled again and the list is empty.
TEST(LinkPushEndToEnd, ButtonPostsEveryLinkAndShowsTheResults) {
  LinkPushScene scene;
  const SettingsFolder folder("quorvel-push-e2e-" + std::to_string(::getpid()), scene.Settings());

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
  QUORVEL_WAIT_UNTIL((status->text()) == (u"提交完成"_qs), 20000);
  auto* list = window.findChild<ReportList*>(ObjectName(MainCtl::LinkList));
  ASSERT_NE(list, nullptr);
  ReportListModel& rows = list->Rows();
  ASSERT_EQ(rows.rowCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.Text(i, 0), QString::number(i + 1));
    EXPECT_EQ(rows.Text(i, 1), ToQString(test::PushedLink(i + 1)));
    EXPECT_EQ(rows.Text(i, 2), QString::fromLatin1(test::kPushStatuses[i]));
  }
  EXPECT_EQ(window.findChild<QPlainTextEdit*>(ObjectName(MainCtl::PageLog))->toPlainText(),
            QString::fromLatin1(test::kPushReplies));

  const std::vector<RecordedRequest> posts = scene.api.Requests();
  ASSERT_EQ(posts.size(), 3u);
  for (std::size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].method, "POST");
    EXPECT_EQ(posts[i].target, test::kPushApiPath);
    EXPECT_EQ(posts[i].body, test::PushedLink(static_cast<int>(i) + 1));
    EXPECT_EQ(posts[i].Header("X-Token"), "e2e");
    EXPECT_EQ(posts[i].Header("User-Agent"),
              "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)");
  }
  EXPECT_EQ(scene.site.RequestCount(), 1u);

  QUORVEL_WAIT_UNTIL((status->text()) == (saved), 20000);
  QUORVEL_WAIT_UNTIL(button->isEnabled(), 5000);
  EXPECT_EQ(rows.rowCount(), 0);

  program.Shutdown();
}

}  // namespace
}  // namespace quorvel
