// Closing the program while a run is inside a request that never ends: the exit routine cancels
// the request, joins the worker, and nothing is written into the window after the close. Were the
// request not cancelled, Shutdown() would wait for ever here.
#include <gtest/gtest.h>

#include <QPointer>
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

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;
using test::SettingsFolder;

TEST(ProgramShutdown, ClosingDuringARequestNeitherWaitsNorWritesLater) {
  LoopbackServer site([](const RecordedRequest&) { return test::BareLinksPage(); });
  // The API answers one byte every half second: never silent long enough for the request's own
  // time-out, so only a cancel ends the request.
  auto api = std::make_unique<LoopbackServer>([](const RecordedRequest&) {
    Reply endless = Reply::Ok(std::string(1000000, 'x'));
    endless.chunkSize = 1;
    endless.chunkDelayMs = 500;
    return endless;
  });
  const SettingsFolder folder("quorvel-shutdown-" + std::to_string(::getpid()),
                              test::BareLinksSettings(site, *api));

  {
    Program program;
    program.Start();
    const QPointer<ReportList> list =
        program.Window().findChild<ReportList*>(ObjectName(MainCtl::LinkList));
    QTest::mouseClick(program.Window().findChild<QPushButton*>(ObjectName(MainCtl::SubmitButton)),
                      Qt::LeftButton);
    // Events keep flowing while waiting: the worker's calls are carried out on this thread.
    QUORVEL_WAIT_UNTIL((api->RequestCount()) == (std::size_t{1}), 20000);
    // The worker now waits inside its first request; the list shows the run's items.
    QUORVEL_WAIT_UNTIL((list->Rows().rowCount()) == (3), 20000);

    program.Window().close();
    program.Shutdown();          // returns once the worker has ended
    EXPECT_TRUE(list.isNull());  // the window went with the parts; no worker is left to write
  }
}

}  // namespace
}  // namespace quorvel
