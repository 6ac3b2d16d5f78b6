#include "update/update_window_logic.h"

#include <gtest/gtest.h>

#include "support/fake_runtime.h"
#include "text/encoding.h"
#include "text/text_search.h"
#include "update/sha256.h"

namespace quorvel {
namespace {

using test::FakeRuntime;

// A download object whose figures and outcome the test sets.
class ScriptedDownload : public DownloadObject {
 public:
  bool AddTask(const TaskParam& task) override {
    tasks.push_back(task);
    return accept;
  }
  std::int64_t BytesReceived() const override { return bytes; }
  double CurrentSpeed() const override { return speed; }
  DownloadResult LastResult() const override { return result; }

  bool accept = true;
  std::int64_t bytes = 0;
  double speed = 0;
  DownloadResult result;
  std::vector<TaskParam> tasks;
};

DownloadResult Whole(std::int64_t size) {
  return {.ended = true,
          .transferOk = true,
          .httpStatus = 200,
          .bytesReceived = size,
          .announcedSize = size};
}

const std::filesystem::path kDir = "/opt/quorvel";
const std::filesystem::path kTarget = kDir / "Veltrop.exe";
const std::filesystem::path kProgram = kDir / "quorvel";

class UpdateWindowTest : public ::testing::Test {
 protected:
  UpdateWindowTest() {
    state.Update([](ProcessValues& v) { v.updateDownloadAddress = "http://x/new.exe"; });
    window.SetCloseWindow([this] { ++closed; });
    rt.SetFile(kProgram, "old program");
  }

  void Periods(int one, int two, int three) {
    EXPECT_EQ(rt.TimerPeriod(UpdateCtl::ProgressTimer), one);
    EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FiguresTimer), two);
    EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FirstFiguresTimer), three);
  }
  void ExpectFailed() {
    EXPECT_EQ(rt.File(kProgram), "old program");
    EXPECT_FALSE(rt.File(kTarget).has_value());
    ASSERT_EQ(rt.MessageBoxes().size(), 1u);
    EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新失败，请稍后再试！"));
    EXPECT_EQ(rt.MessageBoxes()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(rt.MessageBoxes()[0].caption, Gbk("更新提示："));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(rt.ProgramsRun().empty());
    EXPECT_TRUE(rt.EndedWith().empty());
  }

  FakeRuntime rt;
  AppState state;
  ScriptedDownload download;
  TaskParam task;
  UpdateWindowLogic window{rt, state, download, task};
  int closed = 0;
};

TEST_F(UpdateWindowTest, CreatedDeletesTheStaleFileAndAddsTheTask) {
  rt.SetFile(kTarget, "stale");
  window.OnCreated();
  EXPECT_EQ(rt.GetText(UpdateCtl::Headline), Gbk("有最新版本更新...."));
  EXPECT_FALSE(rt.File(kTarget).has_value());
  EXPECT_EQ(window.UpdateRunDirectory(), kDir);
  ASSERT_EQ(download.tasks.size(), 1u);
  const TaskParam& t = download.tasks[0];
  EXPECT_EQ(t.kind, 4096);
  EXPECT_EQ(t.source, "http://x/new.exe");
  EXPECT_EQ(t.target, kTarget);
  EXPECT_EQ(t.connections, 1);
  EXPECT_EQ(t.rateLimit, 0);
  EXPECT_EQ(t.connectTimeout, 5000);
  EXPECT_EQ(t.sendTimeout, 5000);
  EXPECT_EQ(t.receiveTimeout, 10000);
  EXPECT_EQ(t.stopWait, 1000);
  EXPECT_EQ(t.receiveBlock, 10240);
  EXPECT_EQ(t.ftpUser, "anonymous");
  ASSERT_TRUE(t.eventRoutine);
  EXPECT_EQ(task.source, t.source);    // the process-wide record holds the task
  EXPECT_EQ(t.eventRoutine(3, 7), 0);  // the routine is this window's
  EXPECT_EQ(window.UpdateFileSize(), 7.0);
  EXPECT_TRUE(rt.MessageBoxes().empty());
  EXPECT_EQ(closed, 0);
}

TEST_F(UpdateWindowTest, ATaskThatCannotBeAddedIsAFailedUpdate) {
  download.accept = false;
  window.OnCreated();
  ExpectFailed();
}

TEST_F(UpdateWindowTest, Events) {
  for (const ControlId t : {ControlId(UpdateCtl::ProgressTimer), ControlId(UpdateCtl::FiguresTimer),
                            ControlId(UpdateCtl::FirstFiguresTimer)}) {
    rt.SetTimerPeriod(t, 1000);
  }
  for (const int other : {5, 6, 7, 8, 16, 18}) EXPECT_EQ(window.OnDownloadEvent(other, 99), 0);
  Periods(1000, 1000, 1000);
  EXPECT_EQ(window.UpdateFileSize(), 0.0);

  EXPECT_EQ(window.OnDownloadEvent(3, 2621440), 0);
  Periods(10, 500, 100);
  EXPECT_EQ(window.UpdateFileSize(), 2621440.0);

  EXPECT_EQ(window.OnDownloadEvent(9, 0), 0);
  Periods(0, 0, 0);
  EXPECT_TRUE(rt.MessageBoxes().empty());  // a stalled task ends later with event 4

  rt.SetTimerPeriod(UpdateCtl::FiguresTimer, 500);
  download.result.ended = true;  // not complete: the failure path
  EXPECT_EQ(window.OnDownloadEvent(4, 0), 0);
  Periods(0, 0, 0);
  EXPECT_EQ(rt.MessageBoxes().size(), 1u);
}

TEST_F(UpdateWindowTest, BarAndFigures) {
  struct Case {
    std::int32_t size;
    std::int64_t bytes;
    double speed;
    int bar;
    const char* sizeText;
    const char* bytesText;
    const char* speedText;
  };
  const Case cases[] = {
      {2621440, 1310720, 0, 50, "2560 KB", "1280 KB", "0 KB/s"},
      {3, 1, 0, 33, "0 KB", "0 KB", "0 KB/s"},
      {3, 2, 0, 67, "0 KB", "0 KB", "0 KB/s"},
      {1536, 1000, 1536, 65, "1.5 KB", "0.98 KB", "1.5 KB/s"},
      {200, 1, 0, 1, "0.2 KB", "0 KB", "0 KB/s"},        // 0.5 % rounds away from zero
      {0, 5000, 0, 0, "0 KB", "4.88 KB", "0 KB/s"},      // no size: the bar stays at 0
      {10, 50, 0, 100, "0.01 KB", "0.05 KB", "0 KB/s"},  // more than announced
  };
  for (const Case& c : cases) {
    window.OnDownloadEvent(3, c.size);
    download.bytes = c.bytes;
    download.speed = c.speed;
    rt.SetBarColor(UpdateCtl::ProgressBar, 0);
    window.OnTimer1();
    EXPECT_EQ(rt.BarColor(UpdateCtl::ProgressBar), 0x3399FFu);
    EXPECT_EQ(rt.Progress(UpdateCtl::ProgressBar), c.bar) << c.size << " " << c.bytes;
    window.OnTimer2();
    EXPECT_EQ(rt.GetText(UpdateCtl::FileSize), c.sizeText);
    EXPECT_EQ(rt.GetText(UpdateCtl::Received), c.bytesText);
    EXPECT_EQ(rt.GetText(UpdateCtl::Speed), c.speedText);
  }
}

TEST_F(UpdateWindowTest, Timer3FiresOnce) {
  window.OnDownloadEvent(3, 1536);
  EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FirstFiguresTimer), 100);
  window.OnTimer3();
  EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FirstFiguresTimer), 0);
  EXPECT_EQ(rt.GetText(UpdateCtl::FileSize), "1.5 KB");
  EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FiguresTimer), 500);
}

TEST_F(UpdateWindowTest, ACompleteDownloadReplacesAndStartsTheProgram) {
  window.OnCreated();
  rt.SetFile(kTarget, "new program");
  download.result = Whole(11);
  window.OnDownloadEvent(4, 0);
  EXPECT_EQ(rt.File(kProgram), "new program");
  EXPECT_FALSE(rt.File(kTarget).has_value());
  ASSERT_EQ(rt.MessageBoxes().size(), 1u);
  EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新成功！"));
  EXPECT_EQ(rt.MessageBoxes()[0].icon, MessageIcon::Information);
  EXPECT_EQ(rt.MessageBoxes()[0].caption, Gbk("更新提示："));
  EXPECT_EQ(rt.ProgramsRun(), std::vector<std::filesystem::path>{kProgram});
  EXPECT_EQ(rt.EndedWith(), std::vector<int>{0});
  EXPECT_EQ(closed, 0);
}

TEST_F(UpdateWindowTest, AnyIncompleteDownloadLeavesTheProgramAlone) {
  DownloadResult notFound = Whole(11);
  notFound.httpStatus = 404;
  DownloadResult truncated = Whole(11);
  truncated.bytesReceived = 5;
  DownloadResult failed = Whole(11);
  failed.transferOk = false;
  DownloadResult empty = Whole(0);
  DownloadResult abandoned = Whole(11);
  abandoned.abandoned = true;
  for (const DownloadResult& result : {notFound, truncated, failed, empty, abandoned}) {
    FakeRuntime runtime;
    ScriptedDownload scripted;
    TaskParam record;
    UpdateWindowLogic logic(runtime, state, scripted, record);
    int closes = 0;
    logic.SetCloseWindow([&] { ++closes; });
    runtime.SetFile(kProgram, "old program");
    logic.OnCreated();
    runtime.SetFile(kTarget, "new progr");
    scripted.result = result;
    logic.OnDownloadEvent(4, 0);
    EXPECT_EQ(runtime.File(kProgram), "old program");
    EXPECT_FALSE(runtime.File(kTarget).has_value());
    ASSERT_EQ(runtime.MessageBoxes().size(), 1u);
    EXPECT_EQ(runtime.MessageBoxes()[0].text, Gbk("更新失败，请稍后再试！"));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(runtime.EndedWith().empty());
    EXPECT_TRUE(runtime.ProgramsRun().empty());
  }
}

TEST_F(UpdateWindowTest, TheChecksumMustMatchWhenTheManifestGivesOne) {
  state.Update([](ProcessValues& v) { v.updateSha256 = AsciiUpper(Sha256Hex("new program")); });
  window.OnCreated();
  rt.SetFile(kTarget, "new program");
  download.result = Whole(11);
  window.OnDownloadEvent(4, 0);
  EXPECT_EQ(rt.File(kProgram), "new program");
  EXPECT_EQ(rt.EndedWith(), std::vector<int>{0});
}

TEST_F(UpdateWindowTest, AWrongChecksumFails) {
  state.Update([](ProcessValues& v) { v.updateSha256 = Sha256Hex("another program"); });
  window.OnCreated();
  rt.SetFile(kTarget, "new program");
  download.result = Whole(11);
  window.OnDownloadEvent(4, 0);
  ExpectFailed();
}

TEST_F(UpdateWindowTest, AFailedReplacementFails) {
  window.OnCreated();
  rt.SetFile(kTarget, "new program");
  rt.SetWriteFails(true);
  download.result = Whole(11);
  window.OnDownloadEvent(4, 0);
  ExpectFailed();
}

TEST_F(UpdateWindowTest, AStoppedTaskIsCleanedUpSilently) {
  window.OnCreated();
  rt.SetFile(kTarget, "new pro");
  download.result = Whole(11);
  download.result.stopped = true;
  window.OnDownloadEvent(4, 0);
  EXPECT_FALSE(rt.File(kTarget).has_value());
  EXPECT_EQ(rt.File(kProgram), "old program");
  EXPECT_TRUE(rt.MessageBoxes().empty());
  EXPECT_EQ(closed, 0);
}

TEST_F(UpdateWindowTest, NoCloseAfterTheWindowHasGone) {
  window.SetCloseWindow(nullptr);
  window.OnCreated();
  window.OnDownloadEvent(4, 0);
  EXPECT_EQ(rt.MessageBoxes().size(), 1u);
  EXPECT_EQ(closed, 0);
}

}  // namespace
}  // namespace quorvel
