// The hand-over from workers to the window's thread without a toolkit: this test's thread is the
// window's thread and carries out the queue whenever the queue asks to be woken. Order, results,
// one wake-up for many calls, modal loops, the mirror of single-line boxes, deferred calls and
// shutdown.
#include "app/call_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

class CallQueueTest : public ::testing::Test {
 protected:
  // Carries out the queue on each wake-up until `done` holds.
  void RunUntil(const std::atomic<bool>& done) {
    while (!done) {
      {
        std::unique_lock lock(wakeMutex);
        // In short turns: `done` is set without a wake-up.
        wakeCv.wait_for(lock, std::chrono::milliseconds(5), [this] { return woken; });
        woken = false;
      }
      queue.RunQueued();
    }
  }

  std::mutex wakeMutex;
  std::condition_variable wakeCv;
  bool woken = false;
  std::atomic<int> wakes = 0;
  CallQueue queue{[this] {
    ++wakes;
    {
      std::lock_guard lock(wakeMutex);
      woken = true;
    }
    wakeCv.notify_one();
  }};
  std::vector<int> written;  // window-thread state the workers change only through the queue
};

TEST_F(CallQueueTest, WorkerCallsRunOnTheWindowThreadInOrderAfterOneWakeUp) {
  std::atomic<bool> done = false;
  std::vector<int> seen;
  bool ranHere = false;
  std::thread worker([&] {
    EXPECT_FALSE(queue.OnWindowThreadNow());
    for (int i = 0; i < 100; ++i) queue.Write([&, i] { written.push_back(i); });
    seen = queue.OnWindowThread([&] {
      ranHere = queue.OnWindowThreadNow();
      return written;  // a read after the writes sees every one of them
    });
    done = true;
  });
  while (queue.WaitingCalls() == 0) std::this_thread::yield();
  EXPECT_EQ(wakes, 1);  // one wake-up stands for the 101 queued calls
  EXPECT_TRUE(queue.WritesPending());
  RunUntil(done);
  worker.join();
  EXPECT_TRUE(ranHere);
  EXPECT_FALSE(queue.WritesPending());
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST_F(CallQueueTest, ACallThatOpensAModalLoopLetsTheFollowingCallsThrough) {
  std::atomic<bool> queued = false;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    queue.Write([&] {
      written.push_back(1);
      // The "modal loop": the second call runs inside the first, woken by a fresh wake-up.
      EXPECT_EQ(wakes, 2);
      queue.RunQueued();
      written.push_back(3);
    });
    queue.Write([&] { written.push_back(2); });
    queued = true;
  });
  worker.join();
  EXPECT_TRUE(queued.load());
  queue.RunQueued();
  EXPECT_EQ(written, (std::vector<int>{1, 2, 3}));
  // And a later call asks for a wake-up of its own.
  std::thread later([&] {
    queue.Write([&] { written.push_back(4); });
    done = true;
  });
  later.join();
  EXPECT_EQ(wakes, 3);
  queue.RunQueued();
  EXPECT_EQ(written.back(), 4);
}

TEST_F(CallQueueTest, AStepRunsBeforeEachWorkerCallOnly) {
  int steps = 0;
  queue.SetBeforeEachCall([&] { ++steps; });
  queue.Write([&] { written.push_back(1); });  // on the window thread: at once, no step
  EXPECT_EQ(steps, 0);
  std::atomic<bool> done = false;
  std::thread worker([&] {
    queue.Write([&] { written.push_back(2); });
    EXPECT_EQ(queue.OnWindowThread([&] { return steps; }), 2);
    done = true;
  });
  RunUntil(done);
  worker.join();
  EXPECT_EQ(written, (std::vector<int>{1, 2}));
}

TEST_F(CallQueueTest, TheMirrorGivesTheLatestTextAndNeverAStaleOwnWrite) {
  const ControlId box = MainCtl::ApiAddress;
  const ControlId other = MainCtl::ExtraHeaders;
  queue.MirrorLine(box, Text("typed"));
  queue.UpdateMirroredLine(other, Text("not mirrored"));
  std::vector<std::optional<Text>> reads;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    reads.push_back(queue.MirroredLine(box));
    reads.push_back(queue.MirroredLine(other));
    queue.Write([&] { queue.UpdateMirroredLine(box, Text("mine")); });
    // While its write is on its way the mirror refuses, so the caller goes the long way.
    reads.push_back(queue.MirroredLine(box));
    queue.OnWindowThread([] {});
    reads.push_back(queue.MirroredLine(box));
    done = true;
  });
  while (queue.WaitingCalls() == 0) std::this_thread::yield();
  RunUntil(done);
  worker.join();
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0], Text("typed"));
  EXPECT_EQ(reads[1], std::nullopt);
  EXPECT_EQ(reads[2], std::nullopt);
  EXPECT_EQ(reads[3], Text("mine"));
  EXPECT_EQ(queue.MirroredLine(box), std::nullopt);  // the window thread reads the box itself

  queue.ForgetLines(Form::Update);
  std::thread kept([&] { EXPECT_EQ(queue.MirroredLine(box), Text("mine")); });
  kept.join();
  queue.ForgetLines(Form::Main);
  std::thread forgotten([&] { EXPECT_EQ(queue.MirroredLine(box), std::nullopt); });
  forgotten.join();
}

TEST_F(CallQueueTest, AWriteToOneControlLeavesTheOtherMirrorsReadable) {
  const ControlId box = MainCtl::ApiAddress;
  queue.MirrorLine(box, Text("typed"));
  struct Case {
    const char* name;
    std::optional<ControlId> target;  // the write's one control; none: it may change any
    bool readable;
  };
  for (const Case& c :
       {Case{"to the list", ControlId(MainCtl::LinkList), true},
        Case{"to the box itself", box, false}, Case{"to any control", std::nullopt, false}}) {
    std::optional<Text> read;
    std::thread worker([&] {
      if (c.target) {
        queue.WriteTo(*c.target, [&] { written.push_back(1); });
      } else {
        queue.Write([&] { written.push_back(1); });
      }
      read = queue.MirroredLine(box);
    });
    worker.join();
    EXPECT_TRUE(queue.WritesPending()) << c.name;
    EXPECT_EQ(read.has_value(), c.readable) << c.name;
    queue.RunQueued();
    std::thread after([&] { read = queue.MirroredLine(box); });
    after.join();
    EXPECT_EQ(read, Text("typed")) << c.name;  // readable again once the write is carried out
  }
}

TEST_F(CallQueueTest, TheWindowThreadGoesBackToItsEventsAfterASlice) {
  std::thread worker([&] {
    queue.Write([&] {
      written.push_back(1);
      std::this_thread::sleep_for(CallQueue::kRunSlice + std::chrono::milliseconds(10));
    });
    queue.Write([&] { written.push_back(2); });
  });
  worker.join();
  const int wakesBefore = wakes;
  queue.RunQueued();
  EXPECT_EQ(written, (std::vector<int>{1}));
  EXPECT_EQ(wakes, wakesBefore + 1);  // and it asked to be woken for the rest
  queue.RunQueued();
  EXPECT_EQ(written, (std::vector<int>{1, 2}));
}

// A window's close or the loops' end asked for on the window's thread waits for a turn of its
// loop, behind what is queued already; once shutdown has begun it is dropped.
TEST_F(CallQueueTest, ADeferredCallWaitsForATurnOfTheLoopAlsoOnTheWindowThread) {
  std::thread worker([&] { queue.Write([&] { written.push_back(1); }); });
  worker.join();
  const int wakesBefore = wakes;
  queue.Defer([&] { written.push_back(2); });
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(wakes, wakesBefore);  // the wake-up the write asked for stands for it too
  queue.RunQueued();
  EXPECT_EQ(written, (std::vector<int>{1, 2}));

  queue.BeginShutdown();
  queue.Defer([&] { written.push_back(3); });
  queue.RunQueued();
  EXPECT_EQ(written, (std::vector<int>{1, 2}));
}

TEST_F(CallQueueTest, ShutdownReleasesAWaitingWorkerAndDropsLaterCalls) {
  const ControlId box = MainCtl::ApiAddress;
  queue.MirrorLine(box, Text("typed"));
  std::atomic<bool> released = false;
  int result = -1;
  std::thread worker([&] {
    result = queue.OnWindowThread([] { return 7; });  // nobody runs the queue: it waits
    released = true;
  });
  while (queue.WaitingCalls() == 0) std::this_thread::yield();
  queue.BeginShutdown();
  worker.join();
  EXPECT_TRUE(released.load());
  EXPECT_EQ(result, 0);  // a default value, not the work's
  EXPECT_EQ(queue.WaitingCalls(), 0u);
  EXPECT_TRUE(queue.ShuttingDown());

  std::thread late([&] {
    EXPECT_EQ(queue.OnWindowThread([] { return 7; }), 0);
    queue.Write([this] { written.push_back(1); });
    EXPECT_EQ(queue.MirroredLine(box), std::nullopt);
  });
  late.join();
  queue.RunQueued();
  EXPECT_TRUE(written.empty());  // the queued work of the first call and the late write
  EXPECT_FALSE(queue.WritesPending());
}

}  // namespace
}  // namespace quorvel
