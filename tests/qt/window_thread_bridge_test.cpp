// The hand-over from workers to the window's thread with Qt's wake-up: order, results, the mirror
// of single-line boxes as they change, and shutdown releasing a worker that waits.
#include "qt/window_thread_bridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "qt/qt_text.h"
#include "qt/qt_wait.h"

namespace quorvel {
namespace {

class WindowThreadBridgeTest : public ::testing::Test {
 protected:
  WindowThreadBridgeTest() {
    edit->setObjectName(ObjectName(MainCtl::ApiAddress));
    bridge.AddRoot(Form::Main, &root);
  }
  // Window-thread state the workers change only through the bridge.
  std::vector<int> written;
  QWidget root;
  QLineEdit* edit = new QLineEdit(&root);
  WindowThreadBridge bridge;
};

TEST_F(WindowThreadBridgeTest, WorkerCallsRunOnTheWindowThreadInOrder) {
  std::atomic<bool> done = false;
  std::vector<int> seen;
  bool ranHere = false;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) bridge.Write([&, i] { written.push_back(i); });
    seen = bridge.OnWindowThread([&] {
      ranHere = bridge.OnWindowThreadNow();
      return written;  // a read after the writes sees every one of them
    });
    done = true;
  });
  QUORVEL_WAIT_UNTIL(done.load(), 5000);
  worker.join();
  EXPECT_TRUE(ranHere);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

// Without its event file the bridge looks at the queue on a timer, and still carries every call
// over.
TEST(WindowThreadBridgePollTest, WorkerCallsStillArrive) {
  WindowThreadBridge bridge(WindowThreadBridge::Wakeup::Poll);
  std::atomic<bool> done = false;
  int seen = 0;
  std::thread worker([&] {
    bridge.Write([&seen] { seen = 1; });
    seen = bridge.OnWindowThread([&seen] { return seen + 1; });
    done = true;
  });
  QUORVEL_WAIT_UNTIL(done.load(), 5000);
  if (!done) bridge.BeginShutdown();  // release the worker rather than hang the suite
  worker.join();
  EXPECT_EQ(seen, 2);
}

TEST_F(WindowThreadBridgeTest, TheMirrorGivesTypedTextAndNeverAStaleOwnWrite) {
  edit->setText(u"typed"_qs);
  std::vector<std::optional<Text>> reads;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    reads.push_back(bridge.MirroredLine(MainCtl::ApiAddress));
    bridge.Write([this] { edit->setText(u"mine"_qs); });
    // While its write is on its way the mirror refuses, so the caller goes the long way.
    reads.push_back(bridge.MirroredLine(MainCtl::ApiAddress));
    reads.push_back(bridge.OnWindowThread([this] { return FromQString(edit->text()); }));
    reads.push_back(bridge.MirroredLine(MainCtl::ApiAddress));
    done = true;
  });
  QUORVEL_WAIT_UNTIL(done.load(), 5000);
  worker.join();
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0], Text("typed"));
  EXPECT_EQ(reads[2], Text("mine"));
  EXPECT_EQ(reads[3], Text("mine"));
  if (reads[1].has_value()) {
    EXPECT_EQ(reads[1], Text("mine"));
  }
  EXPECT_EQ(bridge.MirroredLine(MainCtl::ApiAddress), std::nullopt);  // window thread
}

TEST_F(WindowThreadBridgeTest, ShutdownReleasesAWaitingWorkerAndDropsLaterCalls) {
  std::atomic<bool> released = false;
  int result = -1;
  std::thread worker([&] {
    // The window thread processes no events until the shutdown: this read waits.
    result = bridge.OnWindowThread([] { return 7; });
    released = true;
  });
  // Wait (without processing events) until the worker's call is really waiting.
  while (bridge.WaitingCalls() == 0) std::this_thread::yield();
  bridge.BeginShutdown();
  worker.join();
  EXPECT_TRUE(released.load());
  EXPECT_EQ(result, 0);  // a default value, not the work's

  std::thread late([&] {
    EXPECT_EQ(bridge.OnWindowThread([] { return 7; }), 0);
    bridge.Write([this] { written.push_back(1); });
  });
  late.join();
  QCoreApplication::processEvents();
  EXPECT_TRUE(written.empty());  // the queued work of the first call and the late write
}

}  // namespace
}  // namespace quorvel
