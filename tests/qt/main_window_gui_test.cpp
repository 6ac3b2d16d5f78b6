// The real MainWindow under the offscreen platform: widgets found by their form names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "app/main_form.h"
#include "job/settings_file.h"
#include "qt/display_box.h"
#include "qt/main_window_form.h"
#include "qt/program.h"
#include "qt/qt_runtime.h"
#include "qt/qt_text.h"
#include "qt/qt_wait.h"
#include "qt/report_list.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

class MainWindowGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("quorvel-gui-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    const Text file = SettingsFileText({.collectUrl = "http://127.0.0.1:1/list",
                                        .webmasterApi = "http://127.0.0.1:1/w",
                                        .dailyApi = "http://127.0.0.1:1/d",
                                        .collectRule = Gbk("<a href=\"(.*?)\">标题")});
    std::ofstream(dir_ / "info.ini", std::ios::binary) << file;
    program_.Start();
  }
  void TearDown() override {
    program_.Shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir_);
  }

  template <typename W>
  W* Find(MainCtl id) {
    W* w = program_.Window().findChild<W*>(ObjectName(id));
    EXPECT_NE(w, nullptr) << FormName(id);
    return w;
  }
  void Press(MainCtl id) { QTest::mouseClick(Find<QWidget>(id), Qt::LeftButton); }

  std::filesystem::path dir_;
  Program program_;
};

TEST_F(MainWindowGuiTest, LayoutAsTheForm) {
  MainWindowForm& w = program_.Window();
  EXPECT_EQ(w.windowTitle(), u"Quorvel"_qs);
  EXPECT_EQ(w.minimumSize(), w.maximumSize());  // fixed border
  EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);

  const struct {
    MainCtl id;
    QRect rect;
    bool visible;
  } controls[] = {
      {MainCtl::LinkList, {8, 8, 224, 424}, true},
      {MainCtl::CollectRule, {240, 8, 168, 80}, true},
      {MainCtl::CollectRuleCaption, {240, 72, 168, 16}, true},
      {MainCtl::DefaultHeaders, {240, 96, 168, 80}, true},
      {MainCtl::DefaultHeadersCaption, {240, 160, 168, 16}, true},
      {MainCtl::ExtraHeaders, {240, 180, 168, 32}, true},
      {MainCtl::ExtraHeadersCaption, {240, 214, 168, 16}, true},
      {MainCtl::MainDomain, {240, 233, 168, 32}, true},
      {MainCtl::MainDomainCaption, {240, 268, 168, 16}, true},
      {MainCtl::ApiAddress, {240, 288, 168, 32}, true},
      {MainCtl::DailyApi, {240, 288, 168, 32}, false},
      {MainCtl::WeeklyApi, {240, 288, 168, 32}, false},
      {MainCtl::ApiCaption, {234, 320, 70, 16}, true},
      {MainCtl::ChooseDaily, {306, 320, 38, 16}, true},
      {MainCtl::ChooseWeekly, {348, 320, 44, 16}, true},
      {MainCtl::ChooseWebmaster, {393, 320, 25, 16}, true},
      {MainCtl::CollectUrl, {236, 341, 176, 32}, true},
      {MainCtl::CollectUrlCaption, {240, 376, 168, 16}, true},
      {MainCtl::HelpLink, {236, 400, 36, 32}, true},
      {MainCtl::SubmitButton, {280, 400, 96, 32}, true},
      {MainCtl::SaveLink, {379, 398, 36, 32}, true},
      {MainCtl::PageLog, {416, 8, 208, 424}, true},
      {MainCtl::SettingsBuffer, {568, 8, 56, 72}, false},
      {MainCtl::HelpPanel, {120, 72, 416, 232}, false},
      {MainCtl::HelpClose, {488, 80, 40, 24}, false},
      {MainCtl::StatusLine, {0, 432, 632, 18}, true},
      {MainCtl::PublisherSite, {417, 435, 216, 24}, false},
  };
  for (const auto& c : controls) {
    QWidget* widget = Find<QWidget>(c.id);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), c.rect) << FormName(c.id);
    EXPECT_EQ(widget->isVisible(), c.visible) << FormName(c.id);
  }
  auto* list = Find<ReportList>(MainCtl::LinkList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), u"id"_qs);
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), u"dizhi"_qs);
  EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), u"是否成功"_qs);
  EXPECT_EQ(list->columnWidth(0), 50);
  EXPECT_EQ(list->columnWidth(1), 100);
  EXPECT_EQ(list->columnWidth(2), 70);
  // Its header is as high as a stock header over the same titles, in the same font.
  QHeaderView stock(Qt::Horizontal);
  stock.setModel(list->model());
  stock.setFont(list->horizontalHeader()->font());
  EXPECT_EQ(list->horizontalHeader()->sizeHint().height(), stock.sizeHint().height());
  EXPECT_EQ(list->horizontalHeader()->height(), stock.sizeHint().height());
  EXPECT_EQ(Find<QPushButton>(MainCtl::SubmitButton)->text(), u"提 交"_qs);
  EXPECT_EQ(Find<QLabel>(MainCtl::ChooseDaily)->palette().color(QPalette::WindowText),
            QColor(0, 128, 0));
  EXPECT_EQ(Find<QLabel>(MainCtl::ChooseWebmaster)->cursor().shape(), Qt::PointingHandCursor);
  QTimer* timer = w.findChild<QTimer*>(ObjectName(MainCtl::StatusTimer));
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());

  QtRuntime& rt = program_.Runtime();
  EXPECT_EQ(rt.GetText(MainCtl::DefaultHeaders),
            "User-Agent: curl/7.12.1 \r\nHost: data.zz.baidu.com \r\nContent-Type: text/plain "
            "\r\nContent-Length: 83 ");
  EXPECT_EQ(
      rt.GetText(MainCtl::HelpPanel),
      Gbk("\r\n\r\n\r\n\r\n  帮助：\r\n\r\n  "
          "1.在采集网址框，填写您自己要提交网址的页面地址！\r\n\r\n  "
          "2.在百度API接口地址框，填写您自己的百度提交接口调用地址\r\n\r\n  "
          "3.在网址主域名框，填写您自己的网站主域名，也可以不用填写，如果您的网址已经有包含主域名，"
          "这里就不用填！\r\n\r\n  4.附加协议头可不填和post提交协议头没出错就不要改。\r\n\r\n  "
          "5.采集网址规则，更具自己网站代码来填！（.*?）第一个就是地址，这个是必须的"));
  // All of it, item 5 included, is laid out inside the panel once it is shown.
  Press(MainCtl::HelpLink);
  auto* help = Find<QLabel>(MainCtl::HelpPanel);
  ASSERT_TRUE(help->isVisible());
  EXPECT_LE(help->heightForWidth(help->width()), help->height());
  EXPECT_GE(QFontInfo(help->font()).pixelSize(), 9);  // still readable
}

TEST_F(MainWindowGuiTest, StartUpFillsBoxesFromSettings) {
  QtRuntime& rt = program_.Runtime();
  EXPECT_EQ(rt.GetText(MainCtl::CollectUrl), "http://127.0.0.1:1/list");
  EXPECT_EQ(rt.GetText(MainCtl::ApiAddress), "http://127.0.0.1:1/w");
  EXPECT_EQ(rt.GetText(MainCtl::CollectRule), Gbk("<a href=\"(.*?)\">标题"));
  EXPECT_EQ(Find<QLabel>(MainCtl::StatusLine)->text(), u"当前版本：2.0.0.0"_qs);
}

TEST_F(MainWindowGuiTest, ClicksReachTheHandlers) {
  QtRuntime& rt = program_.Runtime();
  rt.SetText(MainCtl::PageLog, "page");
  Press(MainCtl::ChooseDaily);
  EXPECT_EQ(Find<QLineEdit>(MainCtl::ApiAddress)->text(), u"http://127.0.0.1:1/d"_qs);
  EXPECT_TRUE(Find<QPlainTextEdit>(MainCtl::PageLog)->toPlainText().isEmpty());

  Press(MainCtl::HelpLink);
  EXPECT_TRUE(Find<QLabel>(MainCtl::HelpPanel)->isVisible());
  EXPECT_TRUE(Find<QLabel>(MainCtl::HelpClose)->isVisible());
  Press(MainCtl::HelpClose);
  EXPECT_FALSE(Find<QLabel>(MainCtl::HelpPanel)->isVisible());
  EXPECT_FALSE(Find<QLabel>(MainCtl::HelpClose)->isVisible());

  auto* list = Find<ReportList>(MainCtl::LinkList);
  for (int i = 0; i < 3; ++i) {
    const int n = rt.ListInsert(MainCtl::LinkList);
    rt.ListSetText(MainCtl::LinkList, n, 0, std::to_string(i + 1));
    rt.ListSetText(MainCtl::LinkList, n, 1, "http://site.test/" + std::to_string(i));
  }
  const QRect third = list->visualRect(list->model()->index(2, 1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
  QUORVEL_WAIT_UNTIL((QGuiApplication::clipboard()->text()) == (u"http://site.test/2"_qs), 5000);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, 400));  // empty space
  QUORVEL_WAIT_UNTIL((QGuiApplication::clipboard()->text()) == (QString()), 5000);
}

// Every control whose description names an event, pressed, clicked or ticking as its kind has
// it, reaches the handler named there: that handler's own effect shows.
TEST_F(MainWindowGuiTest, EveryDescribedEventReachesItsHandler) {
  QtRuntime& rt = program_.Runtime();
  std::vector<ControlDescription> controls;
  for (const ControlDescription& c : MainFormControls()) {
    if (c.event != MainEvent::None) controls.push_back(c);
  }
  // A run disables the other controls until it ends: 提 交 goes last.
  std::stable_partition(controls.begin(), controls.end(),
                        [](const ControlDescription& c) { return c.event != MainEvent::Submit; });
  for (const ControlDescription& c : controls) {
    SCOPED_TRACE(std::string(c.name));
    std::function<bool()> handled;
    switch (c.event) {
      case MainEvent::ChooseAddress: {
        rt.SetText(MainCtl::ApiAddress, "before");
        const Text chosen = c.role == MainCtl::ChooseDaily       ? "http://127.0.0.1:1/d"
                            : c.role == MainCtl::ChooseWebmaster ? "http://127.0.0.1:1/w"
                                                                 : "";  // no weekly address
        handled = [&rt, chosen] { return rt.GetText(MainCtl::ApiAddress) == chosen; };
        break;
      }
      case MainEvent::ShowHelp:
        rt.SetVisible(MainCtl::HelpPanel, false);
        handled = [this] { return Find<QLabel>(MainCtl::HelpPanel)->isVisible(); };
        break;
      case MainEvent::HideHelp:
        rt.SetVisible(MainCtl::HelpPanel, true);
        rt.SetVisible(MainCtl::HelpClose, true);
        handled = [this] { return !Find<QLabel>(MainCtl::HelpPanel)->isVisible(); };
        break;
      case MainEvent::Save:
        rt.SetText(MainCtl::CollectUrl, "http://127.0.0.1:1/saved");
        handled = [this] {
          std::ifstream file(dir_ / "info.ini", std::ios::binary);
          const std::string bytes{std::istreambuf_iterator<char>(file), {}};
          return bytes.find("http://127.0.0.1:1/saved") != std::string::npos;
        };
        break;
      case MainEvent::Submit:
        handled = [this] { return !Find<QPushButton>(MainCtl::SubmitButton)->isEnabled(); };
        break;
      case MainEvent::ListClick: {
        rt.ListClear(c.role);
        rt.ListSetText(c.role, rt.ListInsert(c.role), kAddressColumn, "http://site.test/clicked");
        QGuiApplication::clipboard()->setText(u"before"_qs);
        handled = [] {
          return QGuiApplication::clipboard()->text() == u"http://site.test/clicked"_qs;
        };
        break;
      }
      case MainEvent::StatusTimer:
        rt.SetLeft(MainCtl::StatusLine, 0);
        handled = [&rt] { return rt.Left(MainCtl::StatusLine) > 0; };
        break;
      case MainEvent::None:
        break;
    }
    ASSERT_TRUE(handled);
    EXPECT_FALSE(handled());
    switch (c.kind) {
      case ControlKind::Timer:
        rt.SetTimerPeriod(c.role, 1);
        break;
      case ControlKind::List: {
        auto* list = Find<ReportList>(c.role);
        const QRect first = list->visualRect(list->model()->index(0, kAddressColumn));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        break;
      }
      default:  // a label's press or the button's click
        Press(c.role);
        break;
    }
    // Not QTRY_VERIFY: a QtTest failure does not reach GoogleTest.
    EXPECT_TRUE(QTest::qWaitFor(handled));
    if (c.kind == ControlKind::Timer) rt.SetTimerPeriod(c.role, 0);
  }
}

TEST_F(MainWindowGuiTest, CallsFromOtherThreadsAndShutdown) {
  QtRuntime& rt = program_.Runtime();
  std::atomic<bool> done = false;
  Text seen;
  std::thread worker([&] {
    rt.SetText(MainCtl::PageLog, "from worker\r\nline 2");
    rt.Append(MainCtl::PageLog, "+");
    seen = rt.GetText(MainCtl::PageLog);  // writes are queued in order: a later read sees them
    done = true;
  });
  QUORVEL_WAIT_UNTIL(done.load(), 5000);
  worker.join();
  EXPECT_EQ(seen, "from worker\r\nline 2+");

  // Single-line boxes: a worker sees what was typed, and always its own latest write.
  Find<QLineEdit>(MainCtl::ApiAddress)->setText(u"typed"_qs);
  std::vector<Text> reads;
  std::atomic<bool> readerDone = false;
  std::thread reader([&] {
    reads.push_back(rt.GetText(MainCtl::ApiAddress));
    for (int i = 0; i < 50; ++i) {
      rt.SetText(MainCtl::ApiAddress, "w" + std::to_string(i));
      reads.push_back(rt.GetText(MainCtl::ApiAddress));
    }
    readerDone = true;
  });
  QUORVEL_WAIT_UNTIL(readerDone.load(), 5000);
  reader.join();
  EXPECT_EQ(reads[0], "typed");
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(reads[static_cast<std::size_t>(i) + 1], "w" + std::to_string(i));
  EXPECT_EQ(rt.GetText(MainCtl::PageLog), "from worker\r\nline 2+");

  // After shutdown a worker's calls return at once, with nothing (the bridge's own test shows a
  // waiting call released).
  program_.Shutdown();
  std::thread after([&] { EXPECT_EQ(rt.GetText(MainCtl::PageLog), ""); });
  after.join();
}

// What a run does for every link: the list and the mirrored boxes answer a worker while the
// window's thread is busy (here: not running its events at all), and the view then shows exactly
// what the worker left, a clear in between included.
TEST_F(MainWindowGuiTest, AWorkersListCallsAndBoxReadsDoNotWaitForTheWindow) {
  QtRuntime& rt = program_.Runtime();
  const ControlId list = MainCtl::LinkList;
  Find<QLineEdit>(MainCtl::ApiAddress)->setText(u"typed"_qs);
  auto* view = Find<ReportList>(MainCtl::LinkList);
  std::thread before([&] {
    for (int i = 0; i < 40; ++i) rt.ListSetText(list, rt.ListInsert(list), 1, "old");
  });
  before.join();
  QUORVEL_WAIT_UNTIL((view->Rows().rowCount()) == (40), 5000);
  view->selectRow(3);
  EXPECT_EQ(rt.ListSelection(list), 3);

  std::vector<Text> reads;
  std::promise<void> finished;
  std::thread worker([&] {
    rt.ListClear(list);
    for (int i = 0; i < 50; ++i) {
      const int item = rt.ListInsert(list);
      rt.ListSetText(list, item, 1, "link" + std::to_string(i));
      rt.Append(MainCtl::PageLog, "r");
      reads.push_back(rt.ListGetText(list, item, 1) + " " + rt.GetText(MainCtl::ApiAddress));
    }
    reads.push_back(std::to_string(rt.ListCount(list)));
    finished.set_value();
  });
  std::future<void> done = finished.get_future();
  const bool withoutTheWindow =
      done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Had the worker waited for this thread, it gets its turn now.
  QUORVEL_WAIT_UNTIL(done.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
  worker.join();
  EXPECT_TRUE(withoutTheWindow);
  ASSERT_EQ(reads.size(), 51u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(reads[static_cast<std::size_t>(i)], "link" + std::to_string(i) + " typed");
  }
  EXPECT_EQ(reads.back(), "50");

  ReportListModel& rows = view->Rows();
  QUORVEL_WAIT_UNTIL((rows.rowCount()) == (50), 5000);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(rows.Text(i, 1), u"link%1"_qs.arg(i));
  EXPECT_EQ(rt.ListSelection(list), -1);  // the clear took the selection with the old items
  auto* log = Find<DisplayBox>(MainCtl::PageLog);
  QUORVEL_WAIT_UNTIL(log->Settled(), 5000);
  EXPECT_EQ(log->toPlainText(), QString(50, u'r'));
  rt.ListClear(list);  // on this thread: shown at once
  EXPECT_EQ(rows.rowCount(), 0);
}

TEST_F(MainWindowGuiTest, PageAndLogShowAllTheirTextAndCopyItExactly) {
  QtRuntime& rt = program_.Runtime();
  auto* box = Find<DisplayBox>(MainCtl::PageLog);
  EXPECT_TRUE(box->isReadOnly());
  const auto copyOf = [&](int from, int to) {
    QTextCursor selection(box->document());
    selection.setPosition(from);
    selection.setPosition(to, QTextCursor::KeepAnchor);
    box->setTextCursor(selection);
    box->copy();
    return QGuiApplication::clipboard()->text();
  };

  // A page of 3000 lines with every kind of line end, a line far longer than the box's display
  // lines and double-byte text: all of it can be reached, and a copy gives it back exactly.
  Text page;
  for (int i = 0; i < 3000; ++i) page += "<li>line " + std::to_string(i) + "</li>\r\n";
  page += std::string(5000, 'x') + "\n" + Gbk("中文") + "\r" + "<li>last line</li>";
  rt.SetText(MainCtl::PageLog, page);
  QUORVEL_WAIT_UNTIL(box->Settled(), 5000);
  EXPECT_EQ(rt.GetText(MainCtl::PageLog), page);
  EXPECT_EQ(box->document()->firstBlock().text(), u"<li>line 0</li>"_qs);
  EXPECT_EQ(box->document()->lastBlock().text(), u"<li>last line</li>"_qs);
  EXPECT_EQ(copyOf(0, box->document()->characterCount() - 1), ToQString(page));
  // A selection across a CR LF and a break the box made: the text's own characters.
  const Text small = "ab\r\n" + std::string(1000, 'x') + "\ncd";
  rt.SetText(MainCtl::PageLog, small);
  QUORVEL_WAIT_UNTIL(box->Settled(), 5000);
  const QString source = ToQString(small);
  EXPECT_EQ(copyOf(1, box->document()->characterCount() - 2), source.mid(1, source.size() - 2));

  // A log of 2500 replies that run together: the first one is still there.
  rt.SetText(MainCtl::PageLog, "");
  Text log;
  for (int i = 0; i < 2500; ++i) {
    const Text reply = "{\"success\":" + std::to_string(i) + Gbk(",\"msg\":\"已提交\"}");
    rt.Append(MainCtl::PageLog, reply);
    log += reply;
  }
  QUORVEL_WAIT_UNTIL(box->Settled(), 5000);
  EXPECT_EQ(rt.GetText(MainCtl::PageLog), log);  // replies run together, nothing added
  EXPECT_TRUE(box->document()->firstBlock().text().startsWith(u"{\"success\":0,"_qs));
  EXPECT_EQ(copyOf(0, box->document()->characterCount() - 1), ToQString(log));
}

// Keys reach the focused widget, as the keyboard's do; the form name of the one with focus after.
std::string PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  if (QWidget* focused = QApplication::focusWidget()) QTest::keyClick(focused, key, modifiers);
  const QWidget* focused = QApplication::focusWidget();
  return focused != nullptr ? focused->objectName().toStdString() : "(none)";
}

TEST_F(MainWindowGuiTest, TabGoesThroughTheControlsInReadingOrder) {
  MainWindowForm& w = program_.Window();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QtRuntime& rt = program_.Runtime();
  for (int i = 0; i < 3; ++i)
    rt.ListSetText(MainCtl::LinkList, rt.ListInsert(MainCtl::LinkList), 1, "x");
  rt.SetText(MainCtl::CollectRule, "rule");
  Find<QWidget>(MainCtl::LinkList)->setFocus();

  // From the list down the middle column to the log, and round again; Shift+Tab goes back.
  const char* const order[] = {"编辑框3", "编辑框2", "编辑框1", "编辑框7",    "编辑框6",
                               "编辑框5", "按钮1",   "编辑框4", "超级列表框1"};
  for (const char* name : order) EXPECT_EQ(PressKey(Qt::Key_Tab), name);
  EXPECT_EQ(PressKey(Qt::Key_Backtab, Qt::ShiftModifier), "编辑框4");

  // Ctrl+Tab types a tab into a text box and stays there; Tab leaves it and types nothing.
  Find<QWidget>(MainCtl::CollectRule)->setFocus();
  Find<QPlainTextEdit>(MainCtl::CollectRule)->moveCursor(QTextCursor::End);
  EXPECT_EQ(PressKey(Qt::Key_Tab, Qt::ControlModifier), "编辑框3");
  EXPECT_EQ(PressKey(Qt::Key_Tab), "编辑框2");
  EXPECT_EQ(rt.GetText(MainCtl::CollectRule), "rule\t");

  // 提 交 pressed from the keyboard is disabled for the run: the focus goes on to a control
  // and Tab still moves it.
  auto* button = Find<QPushButton>(MainCtl::SubmitButton);
  button->setFocus();
  const std::string afterSubmit = PressKey(Qt::Key_Space);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(afterSubmit, "编辑框4");
  EXPECT_EQ(PressKey(Qt::Key_Tab), "超级列表框1");
}

TEST_F(MainWindowGuiTest, SettingsRoundTripThroughTheHiddenBox) {
  QtRuntime& rt = program_.Runtime();
  rt.SetText(MainCtl::CollectRule, "<li>\r\n(.*?)\r\n</li>");
  const Text big(100000, 'x');
  rt.SetText(MainCtl::CollectUrl, big);
  EXPECT_EQ(rt.GetText(MainCtl::CollectUrl), big);  // no length cut in single-line boxes
  rt.SetText(MainCtl::SettingsBuffer, "a\r\nb");
  EXPECT_EQ(rt.GetText(MainCtl::SettingsBuffer), "a\r\nb");
}

}  // namespace
}  // namespace quorvel
