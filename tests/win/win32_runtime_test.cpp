// The run time's hand-over from workers to the window's thread on a real form of its own: calls
// run on the window's thread in order, a call that opens a modal loop lets later calls through,
// shutdown releases a waiting worker, EndProcess from a worker ends the message loops; edit boxes
// give back the bytes the program gave them and are read by workers without a round trip (a box of
// the form's last role too), and the virtual list holds 50,000 items. The dialog item ids name
// every role.
#include "win/win32_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "win/control_ids.h"
#include "win/form_window.h"
#include "win/message_loop.h"
#include "win/window_thread_bridge.h"

namespace quorvel::win {
namespace {

using Clock = std::chrono::steady_clock;

class Win32RuntimeTest : public ::testing::Test {
 protected:
  Win32RuntimeTest() {
    form.Add({.id = MainCtl::StatusLine, .text = L"", .style = SS_LEFT, .place = {0, 0, 200, 20}});
    form.Add({.id = MainCtl::CollectUrl,
              .windowClass = L"EDIT",
              .style = ES_AUTOHSCROLL,
              .place = {0, 20, 200, 20}});
    form.Add({.id = MainCtl::CollectRule,
              .windowClass = L"EDIT",
              .style = ES_MULTILINE,
              .place = {0, 40, 200, 60}});
    form.Add({.id = MainCtl::LinkList,
              .windowClass = WC_LISTVIEWW,
              .style = LVS_REPORT | LVS_OWNERDATA,
              .place = {0, 100, 200, 200}});
    form.OnNotify(MainCtl::LinkList, [this](NMHDR& header) -> LRESULT {
      if (header.code == LVN_GETDISPINFOW) {
        runtime.FillListCell(MainCtl::LinkList, *reinterpret_cast<NMLVDISPINFOW*>(&header));
      }
      return 0;
    });
    runtime.RegisterList(MainCtl::LinkList);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 60;
    for (WPARAM i = 0; i < 3; ++i) {
      ::SendMessageW(form.Control(MainCtl::LinkList), LVM_INSERTCOLUMNW, i,
                     reinterpret_cast<LPARAM>(&column));
    }
  }

  // Processes the window thread's messages until `done` holds (bounded); whether it did.
  static bool ProcessUntil(const std::atomic<bool>& done) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    // In short turns: the flag is set without a message that would wake the loop.
    while (!done && Clock::now() < deadline) {
      ProcessMessagesUntil([&] { return done.load(); },
                           Clock::now() + std::chrono::milliseconds(10));
    }
    return done.load();
  }

  // A worker's read of the box while this thread processes no messages: nothing when it needed
  // them (it is then let through, and its text dropped).
  std::optional<Text> ReadWithoutMessages(ControlId box) {
    std::atomic<bool> read = false;
    Text text;
    std::thread reader([&] {
      text = runtime.GetText(box);
      read = true;
    });
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!read && Clock::now() < deadline) std::this_thread::yield();
    const bool withoutMessages = read;
    ProcessUntil(read);
    reader.join();
    return withoutMessages ? std::optional<Text>(text) : std::nullopt;
  }

  Win32Runtime runtime;
  FormWindow form{runtime,
                  {.form = Form::Main,
                   .windowClass = L"QuorvelRuntimeTest",
                   .caption = L"test",
                   .style = WS_OVERLAPPEDWINDOW,
                   .outer = {0, 0, 400, 400}}};
};

// Without its message-only window the bridge looks at the queue on a thread timer: a worker's
// calls still arrive, and so does work put off for later.
TEST(WindowThreadBridgePollTest, WorkerCallsAndLaterWorkStillRun) {
  WindowThreadBridge bridge(WindowThreadBridge::Wakeup::Poll);
  ASSERT_EQ(bridge.Window(), nullptr);
  std::atomic<bool> done = false;
  std::atomic<bool> later = false;
  int seen = 0;
  bridge.Later(7, 20, [&later] { later = true; });
  std::thread worker([&] {
    bridge.Write([&seen] { seen = 1; });
    seen = bridge.OnWindowThread([&seen] { return seen + 1; });
    done = true;
  });
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (!(done && later) && Clock::now() < deadline) {
    ProcessMessagesUntil([&] { return done && later; },
                         Clock::now() + std::chrono::milliseconds(10));
  }
  if (!done) bridge.BeginShutdown();  // release the worker rather than hang the suite
  worker.join();
  EXPECT_TRUE(done.load());
  EXPECT_TRUE(later.load());
  EXPECT_EQ(seen, 2);
}

TEST_F(Win32RuntimeTest, WorkerCallsRunOnTheWindowThreadInOrder) {
  std::atomic<bool> done = false;
  std::vector<int> inserted;
  Text seen;
  std::thread worker([&] {
    for (int i = 0; i < 12000; ++i) runtime.SetText(MainCtl::StatusLine, std::to_string(i));
    for (int i = 0; i < 100; ++i) inserted.push_back(runtime.ListInsert(MainCtl::LinkList));
    seen = runtime.GetText(MainCtl::StatusLine);  // a read after the writes sees every one
    done = true;
  });
  ASSERT_TRUE(ProcessUntil(done));
  worker.join();
  EXPECT_EQ(seen, "11999");
  ASSERT_EQ(inserted.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(inserted[static_cast<std::size_t>(i)], i);
}

TEST_F(Win32RuntimeTest, ACallThatOpensAModalLoopLetsLaterCallsThrough) {
  std::atomic<bool> done = false;
  bool seenInside = false;
  std::thread opener([&] {
    // Like a message box: the call waits in a loop of its own until the other worker's write,
    // which was queued behind it, has been carried out.
    runtime.Bridge().OnWindowThread([&] {
      const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
      while (!seenInside && Clock::now() < deadline) {
        ProcessMessagesUntil({}, Clock::now() + std::chrono::milliseconds(10));
        seenInside = runtime.GetText(MainCtl::StatusLine) == "later";
      }
    });
    done = true;
  });
  std::thread writer([&] {
    while (runtime.Bridge().WaitingCalls() == 0) std::this_thread::yield();
    runtime.SetText(MainCtl::StatusLine, "later");
  });
  writer.join();  // queued behind the opener's call before the window thread takes either
  ASSERT_TRUE(ProcessUntil(done));
  opener.join();
  EXPECT_TRUE(seenInside);
}

TEST_F(Win32RuntimeTest, ShutdownReleasesAWaitingWorkerAndDropsLaterCalls) {
  std::atomic<bool> released = false;
  Text result = "unset";
  runtime.SetText(MainCtl::StatusLine, "shown");
  std::thread worker([&] {
    // The window thread processes no messages until the shutdown: this read waits.
    result = runtime.GetText(MainCtl::StatusLine);
    released = true;
  });
  while (runtime.Bridge().WaitingCalls() == 0) std::this_thread::yield();
  runtime.BeginShutdown();
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (!released && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(released.load());
  ProcessUntil(released);  // a worker still waiting gets its call carried out, so it ends
  worker.join();
  EXPECT_EQ(result, "");  // an empty result, not the caption

  std::thread late([&] {
    EXPECT_EQ(runtime.GetText(MainCtl::StatusLine), "");
    runtime.SetText(MainCtl::StatusLine, "late");
  });
  late.join();
  ProcessMessagesUntil({}, Clock::now() + std::chrono::milliseconds(50));
  EXPECT_EQ(runtime.GetText(MainCtl::StatusLine), "shown");  // window thread: direct
}

TEST_F(Win32RuntimeTest, EndProcessFromAWorkerEndsTheMessageLoops) {
  std::thread worker([&] { runtime.EndProcess(3); });
  worker.join();
  // A modal loop ends first and hands the quit on to the loop around it.
  EXPECT_EQ(ProcessMessagesUntil({}, Clock::now() + std::chrono::seconds(30)), 3);
  EXPECT_EQ(RunMessageLoop(), 3);
  EXPECT_TRUE(runtime.ExitRequested());
}

TEST_F(Win32RuntimeTest, EditBoxesGiveBackTheBytesTheyWereGiven) {
  // A line break in a single-line box, bytes that are no GBK, a lone LF in a multi-line box.
  const Text line = "a\r\nb\xFF\x81";
  const Text rule = "x\ny\r\nz";
  runtime.SetText(MainCtl::CollectUrl, line);
  runtime.SetText(MainCtl::CollectRule, rule);
  std::atomic<bool> done = false;
  Text fromWorker;
  std::thread worker([&] {
    fromWorker = runtime.GetText(MainCtl::CollectRule);
    done = true;
  });
  ASSERT_TRUE(ProcessUntil(done));
  worker.join();
  EXPECT_EQ(runtime.GetText(MainCtl::CollectUrl), line);
  EXPECT_EQ(fromWorker, rule);
  // Typed over: the box gives what it shows.
  ::SetWindowTextW(form.Control(MainCtl::CollectUrl), L"typed");
  EXPECT_EQ(runtime.GetText(MainCtl::CollectUrl), "typed");
}

TEST_F(Win32RuntimeTest, WorkersReadSingleLineBoxesWithoutARoundTripButNeverAStaleOwnWrite) {
  runtime.SetText(MainCtl::CollectUrl, "given");
  ::SetWindowTextW(form.Control(MainCtl::CollectUrl), L"typed");  // as the user types
  EXPECT_EQ(ReadWithoutMessages(MainCtl::CollectUrl), std::optional<Text>("typed"));

  std::atomic<bool> done = false;
  Text own;
  std::thread writer([&] {
    runtime.SetText(MainCtl::CollectUrl, "mine");
    own = runtime.GetText(MainCtl::CollectUrl);  // its own write, not the typed text
    done = true;
  });
  ASSERT_TRUE(ProcessUntil(done));
  writer.join();
  EXPECT_EQ(own, "mine");
}

// Every role of both forms up to the last one has a dialog item id that names it again, so the
// notifications of a control added at the end of its enum reach the run time too.
TEST(ControlIds, NameEveryRoleUpToTheLast) {
  for (const Form form : {Form::Main, Form::Update}) {
    for (int i = 0; i < ControlCount(form); ++i) {
      const ControlId id(form, static_cast<std::uint8_t>(i));
      EXPECT_EQ(ControlOfItem(form, DialogItemId(id)), id) << FormName(id);
      EXPECT_EQ(DialogItemIdByName(form, FormName(id)), DialogItemId(id)) << FormName(id);
    }
    const ControlId past(form, static_cast<std::uint8_t>(ControlCount(form)));
    EXPECT_EQ(ControlOfItem(form, DialogItemId(past)), std::nullopt);
  }
}

// A single-line box with the form's last role is mirrored as it changes (EN_CHANGE), so a worker
// reads it without a round trip.
TEST_F(Win32RuntimeTest, TheLastRolesBoxIsMirroredForWorkers) {
  const ControlId last(Form::Main, static_cast<std::uint8_t>(ControlCount(Form::Main) - 1));
  form.Add(
      {.id = last, .windowClass = L"EDIT", .style = ES_AUTOHSCROLL, .place = {0, 300, 200, 20}});
  ::SetWindowTextW(form.Control(last), L"typed");  // as the user types
  EXPECT_EQ(ReadWithoutMessages(last), std::optional<Text>("typed"));
}

TEST_F(Win32RuntimeTest, TheListHolds50000ItemsFilledFromAWorker) {
  constexpr int kItems = 50000;
  HWND list = form.Control(MainCtl::LinkList);
  ::ShowWindow(form.Handle(), SW_SHOWNA);  // a shown list redraws, as in the program
  std::atomic<bool> done = false;
  int counted = 0;
  const Clock::time_point start = Clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kItems; ++i) {
      const int item = runtime.ListInsert(MainCtl::LinkList);
      runtime.ListSetText(MainCtl::LinkList, item, 0, std::to_string(item + 1));
      runtime.ListSetText(MainCtl::LinkList, item, 1, "http://a.test/" + std::to_string(item));
    }
    counted = runtime.ListCount(MainCtl::LinkList);  // after every write
    done = true;
  });
  ASSERT_TRUE(ProcessUntil(done));
  worker.join();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  RecordProperty("fill_ms", static_cast<int>(ms.count()));
  std::printf("50000 items filled from a worker in %lld ms\n", static_cast<long long>(ms.count()));

  EXPECT_EQ(counted, kItems);
  EXPECT_EQ(runtime.ListGetText(MainCtl::LinkList, kItems - 1, 1), "http://a.test/49999");
  // The control learns the count shortly after the last insert, and asks the run time for what
  // it shows.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) != kItems && Clock::now() < deadline) {
    ProcessMessagesUntil({}, Clock::now() + std::chrono::milliseconds(10));
  }
  EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), kItems);
  wchar_t shown[64] = {};
  LVITEMW request{};
  request.iSubItem = 1;
  request.pszText = shown;
  request.cchTextMax = 64;
  ::SendMessageW(list, LVM_GETITEMTEXTW, kItems - 1, reinterpret_cast<LPARAM>(&request));
  EXPECT_STREQ(shown, L"http://a.test/49999");
  runtime.ListClear(MainCtl::LinkList);
  EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(runtime.ListGetText(MainCtl::LinkList, 0, 1), "");
}

}  // namespace
}  // namespace quorvel::win
