// Closing the program while a run is inside a request: the exit routine returns at once, and the
// worker, when its request ends, writes nothing into the window any more.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/settings_file.h"
#include "qt/main_window_form.h"
#include "qt/program.h"
#include "qt/qt_text.h"
#include "qt/report_list.h"
#include "support/loopback_server.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

TEST(ProgramShutdown, ClosingDuringARequestNeitherWaitsNorWritesLater) {
  LoopbackServer site([](const RecordedRequest&) {
    return Reply::Ok("<a href=\"/1\"><a href=\"/2\"><a href=\"/3\">");
  });
  auto api = std::make_unique<LoopbackServer>([](const RecordedRequest&) {
    Reply silent;
    silent.stall = true;  // accepts the request and never answers
    return silent;
  });
  const fs::path dir =
      fs::temp_directory_path() / ("quorvel-shutdown-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream(dir / "info.ini", std::ios::binary)
      << SettingsFileText({.collectUrl = site.Url("/"),
                           .webmasterApi = api->Url("/"),
                           .collectRule = "href=\"(.*?)\""});

  // Like main(): the program is never destroyed, the worker may outlive everything here.
  auto* program = new Program();
  program->Start();
  auto* list = program->Window().findChild<ReportList*>(ObjectName(MainCtl::LinkList));
  auto* status = program->Window().findChild<QLabel*>(ObjectName(MainCtl::StatusLine));
  QTest::mouseClick(program->Window().findChild<QPushButton*>(ObjectName(MainCtl::SubmitButton)),
                    Qt::LeftButton);
  // Events keep flowing while waiting: the worker's calls are carried out on this thread.
  QTRY_COMPARE_WITH_TIMEOUT(api->RequestCount(), std::size_t{1}, 20000);
  QCOMPARE_EQ(list->Rows().rowCount(), 3);  // the worker now waits inside its first request

  program->Window().close();
  program->Shutdown();  // would hang here if it waited for the worker

  const QString statusAtClose = status->text();
  api.reset();  // the request fails now and the worker goes on
  QTest::qWait(300);
  EXPECT_EQ(list->Rows().rowCount(), 3);
  EXPECT_EQ(list->Rows().Text(0, 2), QString());  // its status was not written after shutdown
  EXPECT_EQ(status->text(), statusAtClose);

  fs::current_path("/");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvel
