// Closing the program while a run is inside a request that never ends: the exit routine cancels
// the request, joins the worker, and nothing is written into the window after the close. Were the
// request not cancelled, Shutdown() would wait for ever here.
#include <gtest/gtest.h>

#include <QPointer>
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
  // The API answers one byte every half second: never silent long enough for the request's own
  // time-out, so only a cancel ends the request.
  auto api = std::make_unique<LoopbackServer>([](const RecordedRequest&) {
    Reply endless = Reply::Ok(std::string(1000000, 'x'));
    endless.chunkSize = 1;
    endless.chunkDelayMs = 500;
    return endless;
  });
  const fs::path dir =
      fs::temp_directory_path() / ("quorvel-shutdown-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream(dir / "info.ini", std::ios::binary)
      << SettingsFileText({.collectUrl = site.Url("/"),
                           .webmasterApi = api->Url("/"),
                           .collectRule = "href=\"(.*?)\""});

  {
    Program program;
    program.Start();
    const QPointer<ReportList> list =
        program.Window().findChild<ReportList*>(ObjectName(MainCtl::LinkList));
    QTest::mouseClick(program.Window().findChild<QPushButton*>(ObjectName(MainCtl::SubmitButton)),
                      Qt::LeftButton);
    // Events keep flowing while waiting: the worker's calls are carried out on this thread.
    QTRY_COMPARE_WITH_TIMEOUT(api->RequestCount(), std::size_t{1}, 20000);
    QCOMPARE_EQ(list->Rows().rowCount(), 3);  // the worker now waits inside its first request

    program.Window().close();
    program.Shutdown();          // returns once the worker has ended
    EXPECT_TRUE(list.isNull());  // the window went with the parts; no worker is left to write
  }
  fs::current_path("/");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvel
