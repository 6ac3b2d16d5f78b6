/*
 * Tests UpdateWindowLogic against a FakeRuntime, which records files, message boxes, control
 * texts, timers, started programs and exit codes, and against a ScriptedDownload whose figures and
 * result the test sets. The fixture seeds AppState with a 2.1 offer over https that carries kNew's
 * checksum. OnCreated refuses an offer that cannot be authenticated; otherwise it adds a single
 * download task into a file of its own beside the program. When OnDownloadEvent reports TaskEnded,
 * the logic judges the result. On success it shows the success box, swaps the program for the
 * download while keeping the old file aside, starts the new program and ends with 0. A failure
 * restores the old program, shows the failure box and closes the window, while a stopped task or
 * OnWindowClosed calls the update off without a word.
 */
#include "update/update_window_logic.h"

#include <gtest/gtest.h>

#include "crypto/digest.h"
#include "platform/path_text.h"
#include "support/fake_runtime.h"
#include "support/sha256.h"
#include "text/encoding.h"
#include "text/text_search.h"
#include "update/executable_format.h"

namespace quorvel {
namespace {

using test::FakeRuntime;

// A download object whose figures and outcome the test sets.
class ScriptedDownload : public DownloadObject {
 public:
  // Records every task, and answers with accept so a test can make the object refuse the task.
  bool AddTask(const TaskParam& task) override {
    tasks.push_back(task);
    return accept;
  }
  void Stop() override { ++stops; }
  std::int64_t BytesReceived() const override { return bytes; }
  double CurrentSpeed() const override { return speed; }
  DownloadResult LastResult() const override { return result; }

  // Each field is read back by the overrides above, so a test changes the download's figures and
  // outcome by assigning them.
  bool accept = true;
  int stops = 0;
  std::int64_t bytes = 0;
  double speed = 0;
  DownloadResult result;
  std::vector<TaskParam> tasks;
};

// The start of a program for the running system (ELF or PE), then some bytes.
Bytes Executable(std::string_view rest) {
#if defined(_WIN32)
  // A minimal PE header. "MZ" is followed at 0x3C by the offset 0x80, where "PE\0\0" stands. Then
  // come the machine, the 16 bytes of the file header between machine and characteristics, the
  // characteristics and the optional header magic, each 16-bit value written low byte first.
  const PeIdentity self = RunningPeIdentity();
  Bytes head(0x80, '\0');
  head[0] = 'M';
  head[1] = 'Z';
  head[0x3C] = '\x80';
  head += std::string_view("PE\0\0", 4);
  const auto put = [&head](std::uint16_t v) {
    head += static_cast<char>(v & 0xFF);
    head += static_cast<char>(v >> 8);
  };
  put(self.machine);
  head.append(16, '\0');
  put(self.characteristics);
  put(self.magic);
  return head + Text(rest);
#else
  // A minimal ELF header: the magic, the class (2 for 64-bit, 1 for 32-bit), the data encoding and
  // the version, padded to the 16-byte identification. Then e_type 3 and e_machine follow, low
  // byte first.
  const ElfIdentity self = RunningElfIdentity();
  Bytes head =
      "\x7F"
      "ELF";
  head += self.is64 ? '\2' : '\1';
  head += '\1';  // little-endian, as every system this runs on
  head += '\1';
  head.resize(16, '\0');
  head += '\3';  // a position-independent executable
  head += '\0';
  head += static_cast<char>(self.machine & 0xFF);
  head += static_cast<char>(self.machine >> 8);
  return head + Text(rest);
#endif
}

// A download that ended well and whole, with the digests and leading bytes the verdict reads.
DownloadResult Whole(std::string_view content) {
  return {.ended = true,
          .transferOk = true,
          .httpStatus = 200,
          .bytesReceived = static_cast<std::int64_t>(content.size()),
          .announcedSize = static_cast<std::int64_t>(content.size()),
          .digests = DigestsOf(content),
          .head = Bytes(content.substr(0, kDownloadHeadBytes))};
}

const std::filesystem::path kDir = "/opt/quorvel";
// A file already in the program's folder under the name the download would get, which must survive
// untouched.
const std::filesystem::path kUserFile = kDir / "Veltrop.exe";
const std::filesystem::path kDownloadFile = kDir / "Veltrop.exe.1";  // the fake run time's name
const std::filesystem::path kProgram = kDir / "quorvel";
// The name the old program is set aside under while the new one takes its place.
const std::filesystem::path kOldProgram = kDir / ".quorvel.old-1";
// Bytes that pass the executable check on the running system, so the tests that expect success
// depend only on the offer and the result.
const Bytes kNew = Executable("new program");

// The manifest came over https with the new program's checksum: enough to trust it.
class UpdateWindowTest : public ::testing::Test {
 protected:
  UpdateWindowTest() {
    state.Update([](ProcessValues& v) {
      v.updateDownloadAddress = "http://x/new.exe";
      v.updateVersion = "2.1";
      v.currentVersion = "2.0";
      v.updateSha256 = Sha256Hex(kNew);
      v.updateOverHttps = true;
    });
    // Counts closes, because the tests tell a reported failure (one close) from a called-off
    // update (none).
    window.SetCloseWindow([this] { ++closed; });
    rt.SetFile(kProgram, "old program");
  }

  // Reads the three timers' periods. A period of 0 is how these tests see a stopped timer.
  void Periods(int one, int two, int three) {
    EXPECT_EQ(rt.TimerPeriod(UpdateCtl::ProgressTimer), one);
    EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FiguresTimer), two);
    EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FirstFiguresTimer), three);
  }
  // Creation, then the download of `content` ends with `result`.
  void Download(const Bytes& content, const DownloadResult& result) {
    // Exactly one task must have been added. The content is then written to that task's target, as
    // the download would have written it, before the end is reported.
    window.OnCreated();
    ASSERT_EQ(download.tasks.size(), 1u);
    rt.SetFile(download.tasks[0].target, content);
    download.result = result;
    window.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
  }
  void ExpectFailed() {
    // The state of a failed update: the old program is intact, and neither the download nor a
    // set-aside copy is left. A single warning box is shown, the window closed once, nothing is
    // started and the process does not end.
    EXPECT_EQ(rt.File(kProgram), "old program");
    EXPECT_FALSE(rt.Exists(kDownloadFile));
    EXPECT_FALSE(rt.Exists(kOldProgram));
    ASSERT_EQ(rt.MessageBoxes().size(), 1u);
    EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新失败，请稍后再试！"));
    EXPECT_EQ(rt.MessageBoxes()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(rt.MessageBoxes()[0].caption, Gbk("更新提示："));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(rt.ProgramsRun().empty());
    EXPECT_TRUE(rt.EndedWith().empty());
  }
  // The failure is said, then where the old program is and what its name was.
  void ExpectOldProgramNamed(std::size_t boxes) {
    // The last two boxes are the failure and the one naming both the set-aside path and the
    // program's own path. The old bytes must still be at the set-aside path.
    ASSERT_EQ(rt.MessageBoxes().size(), boxes);
    EXPECT_EQ(rt.MessageBoxes()[boxes - 2].text, Gbk("更新失败，请稍后再试！"));
    const std::string named = Cp936ToUtf8(rt.MessageBoxes()[boxes - 1].text);
    EXPECT_TRUE(named.starts_with("原来的程序未能放回原处，它现在是：")) << named;
    EXPECT_NE(named.find(platform::Utf8FromPath(kOldProgram)), std::string::npos) << named;
    EXPECT_NE(named.find(platform::Utf8FromPath(kProgram)), std::string::npos) << named;
    EXPECT_EQ(rt.File(kOldProgram), "old program");
    EXPECT_EQ(closed, 1);
  }
  // Nothing changed and nothing was said.
  void ExpectCalledOff() {
    EXPECT_EQ(rt.File(kProgram), "old program");
    EXPECT_FALSE(rt.Exists(kDownloadFile));
    EXPECT_FALSE(rt.Exists(kOldProgram));
    EXPECT_TRUE(rt.MessageBoxes().empty());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(rt.ProgramsRun().empty());
    EXPECT_TRUE(rt.EndedWith().empty());
  }

  FakeRuntime rt;
  AppState state;
  ScriptedDownload download;
  TaskParam task;
  // Declared after rt, state, download and task, so those members are constructed before the logic
  // that holds them.
  UpdateWindowLogic window{rt, state, download, task};
  int closed = 0;
};

TEST_F(UpdateWindowTest, CreatedDownloadsToAFileOfItsOwnAndAddsTheTask) {
  rt.SetFile(kUserFile, "the user's own file");
  window.OnCreated();
  // Creation sets the headline, creates the download's own file empty beside the program and
  // leaves the user's file with its bytes.
  EXPECT_EQ(rt.GetText(UpdateCtl::Headline), Gbk("有最新版本更新...."));
  EXPECT_EQ(rt.File(kUserFile), "the user's own file");
  EXPECT_EQ(rt.File(kDownloadFile), "");
  EXPECT_EQ(window.DownloadFile(), kDownloadFile);
  EXPECT_EQ(window.UpdateRunDirectory(), kDir);
  ASSERT_EQ(download.tasks.size(), 1u);
  const TaskParam& t = download.tasks[0];
  EXPECT_EQ(t.kind, 4096);
  EXPECT_EQ(t.source, "http://x/new.exe");
  EXPECT_EQ(t.target, kDownloadFile);
  EXPECT_EQ(t.connections, 1);
  EXPECT_EQ(t.rateLimit, 0);
  EXPECT_EQ(t.connectTimeout, 5000);
  EXPECT_EQ(t.sendTimeout, 5000);
  EXPECT_EQ(t.receiveTimeout, 10000);
  EXPECT_EQ(t.stopWait, 1000);
  EXPECT_EQ(t.receiveBlock, 10240);
  // The size limit is 256 << 20 = 268435456 bytes.
  EXPECT_EQ(t.sizeLimit, 256LL << 20);
  EXPECT_EQ(t.totalTimeout, 600000);
  ASSERT_TRUE(t.eventRoutine);
  EXPECT_EQ(task.source, t.source);  // the process-wide record holds the task
  // Calling the task's routine reaches this window: TransferStarted with 7 sets UpdateFileSize to
  // 7.
  EXPECT_EQ(t.eventRoutine(DownloadEvent::TransferStarted, 7), 0);  // the routine is this window's
  EXPECT_EQ(window.UpdateFileSize(), 7.0);
  EXPECT_TRUE(rt.MessageBoxes().empty());
  EXPECT_EQ(closed, 0);
}

TEST_F(UpdateWindowTest, ATaskThatCannotBeAddedIsAFailedUpdate) {
  download.accept = false;
  window.OnCreated();
  ExpectFailed();
}

// Each offer fails CanAuthenticate: a checksum over plain http, https without a checksum, or a
// 63-digit checksum. The signature cannot be checked without a key. So creation fails before any
// task is added or file created.
TEST_F(UpdateWindowTest, NothingThatCouldAuthenticateTheDownloadFailsWithoutFetchingIt) {
  struct Case {
    const char* what;
    Text sha256;
    bool overHttps;
  };
  const Case cases[] = {
      {"checksum over plain http", Sha256Hex(kNew), false},
      {"https without checksum", "", true},
      {"https with a malformed checksum", Sha256Hex(kNew).substr(1), true},
  };
  for (const Case& c : cases) {
    FakeRuntime runtime;
    ScriptedDownload scripted;
    TaskParam record;
    AppState values;
    values.Update([&](ProcessValues& v) {
      v.updateDownloadAddress = "http://x/new.exe";
      v.updateVersion = "2.1";
      v.currentVersion = "2.0";
      v.updateSha256 = c.sha256;
      v.updateOverHttps = c.overHttps;
      v.updateSignature = "untrusted comment: no key to check it with";
    });
    UpdateWindowLogic logic(runtime, values, scripted, record);
    logic.OnCreated();
    EXPECT_TRUE(scripted.tasks.empty()) << c.what;
    EXPECT_FALSE(runtime.Exists(kDownloadFile)) << c.what;
    ASSERT_EQ(runtime.MessageBoxes().size(), 1u) << c.what;
    EXPECT_EQ(runtime.MessageBoxes()[0].text, Gbk("更新失败，请稍后再试！"));
  }
}

TEST_F(UpdateWindowTest, Events) {
  for (const ControlId t : {ControlId(UpdateCtl::ProgressTimer), ControlId(UpdateCtl::FiguresTimer),
                            ControlId(UpdateCtl::FirstFiguresTimer)}) {
    // Every timer is set to 1000 first, so any change an event makes shows.
    rt.SetTimerPeriod(t, 1000);
  }
  // Numbers that name no event of the object change nothing.
  for (const int other : {5, 6, 7, 8, 16, 18}) {
    EXPECT_EQ(window.OnDownloadEvent(static_cast<DownloadEvent>(other), 99), 0);
  }
  Periods(1000, 1000, 1000);
  EXPECT_EQ(window.UpdateFileSize(), 0.0);

  // TransferStarted carries the announced size (2621440, shown as 2560 KB) and sets the timers to
  // 10, 500 and 100.
  EXPECT_EQ(window.OnDownloadEvent(DownloadEvent::TransferStarted, 2621440), 0);
  Periods(10, 500, 100);
  EXPECT_EQ(window.UpdateFileSize(), 2621440.0);

  // An abandoned connection stops all three timers but reports nothing: the failure comes with the
  // task's end.
  EXPECT_EQ(window.OnDownloadEvent(DownloadEvent::ConnectionAbandoned, 0), 0);
  Periods(0, 0, 0);
  EXPECT_TRUE(rt.MessageBoxes().empty());  // a stalled task ends later with event 4

  // Restarted so the failure path below can be seen stopping it again.
  rt.SetTimerPeriod(UpdateCtl::FiguresTimer, 500);
  download.result.ended = true;  // not complete: the failure path
  // A result that ended without transferOk or status 200 fails: the timers stop and one box is
  // shown.
  EXPECT_EQ(window.OnDownloadEvent(DownloadEvent::TaskEnded, 0), 0);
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
  // The bar is round(100 * bytes / size), half away from zero, and capped at 100, with size 0
  // leaving it at 0: 1000 / 1536 gives 65.1, so 65; 2 / 3 gives 66.7, so 67. The texts are bytes /
  // 1024 rounded to two decimals with trailing zeros dropped: 1000 gives 0.977, shown "0.98 KB";
  // 5000 gives 4.883, shown "4.88 KB"; 3 gives 0.003, shown "0 KB".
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
    window.OnDownloadEvent(DownloadEvent::TransferStarted, c.size);
    download.bytes = c.bytes;
    download.speed = c.speed;
    // Cleared before each tick to show that the progress timer sets the bar's colour every time.
    rt.SetBarColor(UpdateCtl::ProgressBar, 0);
    window.OnProgressTimer();
    EXPECT_EQ(rt.BarColor(UpdateCtl::ProgressBar), 0x3399FFu);
    EXPECT_EQ(rt.Progress(UpdateCtl::ProgressBar), c.bar) << c.size << " " << c.bytes;
    window.OnFiguresTimer();
    EXPECT_EQ(rt.GetText(UpdateCtl::FileSize), c.sizeText);
    EXPECT_EQ(rt.GetText(UpdateCtl::Received), c.bytesText);
    EXPECT_EQ(rt.GetText(UpdateCtl::Speed), c.speedText);
  }
}

TEST_F(UpdateWindowTest, Timer3FiresOnce) {
  window.OnDownloadEvent(DownloadEvent::TransferStarted, 1536);
  EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FirstFiguresTimer), 100);
  // The first-figures timer shows the figures once and stops itself, leaving the 500 figures timer
  // running.
  window.OnFirstFiguresTimer();
  EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FirstFiguresTimer), 0);
  EXPECT_EQ(rt.GetText(UpdateCtl::FileSize), "1.5 KB");
  EXPECT_EQ(rt.TimerPeriod(UpdateCtl::FiguresTimer), 500);
}

TEST_F(UpdateWindowTest, ATrustedDownloadReplacesTheProgramAndStartsIt) {
  // The success path ends the process with 0 instead of closing the window. The new program is
  // started with kNewProgramPatience, and nothing is left beside it.
  Download(kNew, Whole(kNew));
  EXPECT_EQ(rt.File(kProgram), kNew);
  EXPECT_EQ(rt.ProgramPatiences(), std::vector<std::chrono::milliseconds>{kNewProgramPatience});
  EXPECT_FALSE(rt.Exists(kDownloadFile));
  EXPECT_FALSE(rt.Exists(kOldProgram));  // kept until the new one had started
  ASSERT_EQ(rt.MessageBoxes().size(), 1u);
  EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新成功！"));
  EXPECT_EQ(rt.MessageBoxes()[0].icon, MessageIcon::Information);
  EXPECT_EQ(rt.MessageBoxes()[0].caption, Gbk("更新提示："));
  EXPECT_EQ(rt.ProgramsRun(), std::vector<std::filesystem::path>{kProgram});
  EXPECT_EQ(rt.EndedWith(), std::vector<int>{0});
  EXPECT_EQ(closed, 0);
}

TEST_F(UpdateWindowTest, AnUntrustworthyDownloadLeavesTheProgramAlone) {
  DownloadResult notFound = Whole(kNew);
  notFound.httpStatus = 404;
  DownloadResult truncated = Whole(kNew);
  truncated.bytesReceived = 5;
  DownloadResult failed = Whole(kNew);
  failed.transferOk = false;
  DownloadResult abandoned = Whole(kNew);
  abandoned.abandoned = true;
  const Bytes other = Executable("another program");
  const Bytes page = "<html><body>404</body></html>";
  struct Case {
    const char* what;
    Bytes content;
    DownloadResult result;
    Text sha256;
  };
  // Each case fails after a whole transfer. "another file" is executable but its checksum is
  // kNew's. The error page and the "MZ" text match their checksums but are not programs for this
  // system. The empty body fails although its checksum matches.
  const Case cases[] = {
      {"not found", kNew, notFound, Sha256Hex(kNew)},
      {"truncated", kNew, truncated, Sha256Hex(kNew)},
      {"failed", kNew, failed, Sha256Hex(kNew)},
      {"empty", "", Whole(""), Sha256Hex("")},
      {"abandoned", kNew, abandoned, Sha256Hex(kNew)},
      {"another file", other, Whole(other), Sha256Hex(kNew)},
      {"an error page with its checksum", page, Whole(page), Sha256Hex(page)},
      {"not executable", "MZ not for this system", Whole("MZ not for this system"),
       Sha256Hex("MZ not for this system")},
  };
  for (const Case& c : cases) {
    // Each case builds its own run time, logic and state, so no box, file or close from one case
    // reaches the next.
    FakeRuntime runtime;
    ScriptedDownload scripted;
    TaskParam record;
    AppState values;
    values.Update([&](ProcessValues& v) {
      v.updateDownloadAddress = "http://x/new.exe";
      v.updateVersion = "2.1";
      v.currentVersion = "2.0";
      v.updateSha256 = c.sha256;
      v.updateOverHttps = true;
    });
    UpdateWindowLogic logic(runtime, values, scripted, record);
    int closes = 0;
    logic.SetCloseWindow([&] { ++closes; });
    runtime.SetFile(kProgram, "old program");
    logic.OnCreated();
    ASSERT_EQ(scripted.tasks.size(), 1u) << c.what;
    runtime.SetFile(scripted.tasks[0].target, c.content);
    scripted.result = c.result;
    logic.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
    EXPECT_EQ(runtime.File(kProgram), "old program") << c.what;
    EXPECT_FALSE(runtime.Exists(kDownloadFile)) << c.what;
    ASSERT_EQ(runtime.MessageBoxes().size(), 1u) << c.what;
    EXPECT_EQ(runtime.MessageBoxes()[0].text, Gbk("更新失败，请稍后再试！"));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(runtime.EndedWith().empty());
    EXPECT_TRUE(runtime.ProgramsRun().empty());
  }
}

TEST_F(UpdateWindowTest, TheChecksumMayBeInCapitals) {
  Text upper = Sha256Hex(kNew);
  // Only the hex letters a to f are raised, so the accepted upper-case checksum shows the
  // comparison ignores case.
  for (char& c : upper) c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
  ASSERT_NE(upper, Sha256Hex(kNew));
  state.Update([&upper](ProcessValues& v) { v.updateSha256 = upper; });
  Download(kNew, Whole(kNew));
  EXPECT_EQ(rt.File(kProgram), kNew);
  EXPECT_EQ(rt.EndedWith(), std::vector<int>{0});
}

// The replacement comes after the success box: its failure follows that box.
TEST_F(UpdateWindowTest, AFailedReplacementFails) {
  window.OnCreated();
  rt.SetFile(kDownloadFile, kNew);
  // Makes writing the program's file fail, so the failure comes after the success box and the old
  // program stays.
  rt.SetWriteFails(true);
  download.result = Whole(kNew);
  window.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
  EXPECT_EQ(rt.File(kProgram), "old program");
  EXPECT_FALSE(rt.Exists(kDownloadFile));
  EXPECT_FALSE(rt.Exists(kOldProgram));
  ASSERT_EQ(rt.MessageBoxes().size(), 2u);
  EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新成功！"));
  EXPECT_EQ(rt.MessageBoxes()[1].text, Gbk("更新失败，请稍后再试！"));
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(rt.ProgramsRun().empty());
  EXPECT_TRUE(rt.EndedWith().empty());
}

// Only the new program's word that it runs lets the old one go: one that cannot start, ends
// without it or stays silent for the patience (and was ended by the watch) gives way to the old
// program, which this one is and which goes on.
TEST_F(UpdateWindowTest, ANewProgramThatNeverSaysItRunsIsReplacedByTheOldOne) {
  for (const platform::ProgramStart outcome :
       {platform::ProgramStart::NotStarted, platform::ProgramStart::Ended,
        platform::ProgramStart::Silent}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    FakeRuntime runtime;
    ScriptedDownload scripted;
    TaskParam record;
    // The last argument is the patience the new program gets to say it runs, which RunProgram must
    // receive.
    UpdateWindowLogic logic(runtime, state, scripted, record, {}, std::chrono::milliseconds(250));
    int closes = 0;
    logic.SetCloseWindow([&] { ++closes; });
    runtime.SetFile(kProgram, "old program");
    // NotStarted also makes the run itself fail. Ended and Silent start the program and then
    // report that outcome.
    runtime.SetRunFails(outcome == platform::ProgramStart::NotStarted);
    runtime.SetProgramOutcome(outcome);
    logic.OnCreated();
    runtime.SetFile(kDownloadFile, kNew);
    scripted.result = Whole(kNew);
    logic.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
    EXPECT_EQ(runtime.File(kProgram), "old program");
    EXPECT_FALSE(runtime.Exists(kOldProgram));
    EXPECT_FALSE(runtime.Exists(kDownloadFile));
    ASSERT_EQ(runtime.MessageBoxes().size(), 2u);
    EXPECT_EQ(runtime.MessageBoxes()[0].text, Gbk("更新成功！"));
    EXPECT_EQ(runtime.MessageBoxes()[1].text, Gbk("更新失败，请稍后再试！"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(runtime.ProgramsRun(), std::vector<std::filesystem::path>{kProgram});
    // The patience the logic was given, not a fixed one.
    EXPECT_EQ(runtime.ProgramPatiences(),
              std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(250)});
    EXPECT_TRUE(runtime.EndedWith().empty());
  }
}

// A run time that notes what the program's folder and the window showed at two moments: when the
// success box is shown and when the new program is started.
class MomentsRuntime : public FakeRuntime {
 public:
  // What the folder and headline held at one moment: the program's bytes, whether the set-aside
  // copy and the download existed, and the headline text.
  struct Moment {
    std::optional<Bytes> program;
    bool oldKept = false;
    bool download = false;
    Text headline;
  };
  void MessageBox(const Text& text, MessageIcon icon, const Text& caption) override {
    // Snapshots the moment the success text is shown, before the box is recorded.
    if (text == Gbk("更新成功！")) atBox = Now();
    FakeRuntime::MessageBox(text, icon, caption);
  }
  platform::ProgramStart RunProgram(const std::filesystem::path& program,
                                    std::chrono::milliseconds patience) override {
    // Snapshots just before the new program is started.
    atStart = Now();
    return FakeRuntime::RunProgram(program, patience);
  }
  Moment atBox;
  Moment atStart;

 private:
  Moment Now() {
    return {.program = File(kProgram),
            .oldKept = Exists(kOldProgram),
            .download = Exists(kDownloadFile),
            .headline = GetText(UpdateCtl::Headline)};
  }
};

// While "更新成功！" waits for the user the program's file is untouched, so a program killed then
// leaves only the download behind; the new program takes its place after the box, and while it
// starts the window says so.
TEST_F(UpdateWindowTest, TheProgramIsReplacedOnlyAfterTheSuccessBox) {
  MomentsRuntime runtime;
  ScriptedDownload scripted;
  TaskParam record;
  UpdateWindowLogic logic(runtime, state, scripted, record);
  runtime.SetFile(kProgram, "old program");
  logic.OnCreated();
  runtime.SetFile(kDownloadFile, kNew);
  scripted.result = Whole(kNew);
  logic.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
  // At the box nothing is replaced yet: the old bytes, no set-aside copy, the download still
  // present. At the start the new bytes are in place, the old ones set aside, the download gone
  // and the headline changed.
  EXPECT_EQ(runtime.atBox.program, Bytes("old program"));
  EXPECT_FALSE(runtime.atBox.oldKept);
  EXPECT_TRUE(runtime.atBox.download);
  EXPECT_EQ(runtime.atBox.headline, Gbk("有最新版本更新...."));
  EXPECT_EQ(runtime.atStart.program, kNew);
  EXPECT_TRUE(runtime.atStart.oldKept);
  EXPECT_FALSE(runtime.atStart.download);
  EXPECT_EQ(runtime.atStart.headline, Gbk("正在启动新版本...."));
  EXPECT_EQ(runtime.EndedWith(), std::vector<int>{0});
}

// A close while the success box waits (the program ending) calls the update off: nothing is
// replaced or started.
TEST_F(UpdateWindowTest, ACloseWhileTheSuccessBoxWaitsCallsItOff) {
  class ClosingRuntime : public FakeRuntime {
   public:
    void MessageBox(const Text& text, MessageIcon icon, const Text& caption) override {
      FakeRuntime::MessageBox(text, icon, caption);
      // Runs after the box is recorded, as a close arriving while the box waits.
      if (onBox) onBox();
    }
    std::function<void()> onBox;
  } runtime;
  ScriptedDownload scripted;
  TaskParam record;
  UpdateWindowLogic logic(runtime, state, scripted, record);
  // Closing from inside the success box: nothing may be replaced or started afterwards.
  runtime.onBox = [&] { logic.OnWindowClosed(); };
  runtime.SetFile(kProgram, "old program");
  logic.OnCreated();
  runtime.SetFile(kDownloadFile, kNew);
  scripted.result = Whole(kNew);
  logic.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
  EXPECT_EQ(runtime.File(kProgram), "old program");
  EXPECT_FALSE(runtime.Exists(kDownloadFile));
  EXPECT_FALSE(runtime.Exists(kOldProgram));
  EXPECT_TRUE(runtime.ProgramsRun().empty());
  EXPECT_TRUE(runtime.EndedWith().empty());
}

// An old program that could not be put back is not lost: after the failure the user is told
// where it is and what its name was.
TEST_F(UpdateWindowTest, AnOldProgramNotPutBackAfterAFailedStartIsNamed) {
  // Both the start and the putting back fail, giving three boxes: success, failure and the one
  // naming the old program.
  rt.SetRunFails(true);
  rt.SetPutBackFails(true);
  Download(kNew, Whole(kNew));
  ExpectOldProgramNamed(3u);
}

TEST_F(UpdateWindowTest, AnOldProgramNotPutBackWhenTheReplacementFailsIsNamed) {
  // Here the putting back fails during the replacement itself. The same three boxes follow, and no
  // program is started.
  rt.SetPutBackFails(true, /*strandInReplace=*/true);
  Download(kNew, Whole(kNew));
  ExpectOldProgramNamed(3u);
  EXPECT_TRUE(rt.ProgramsRun().empty());
}

TEST_F(UpdateWindowTest, AStoppedTaskIsCleanedUpSilently) {
  DownloadResult stopped = Whole(kNew);
  stopped.stopped = true;
  // A stopped result leaves everything as before and shows nothing.
  Download(kNew, stopped);
  ExpectCalledOff();
}

TEST_F(UpdateWindowTest, ClosingTheWindowStopsTheDownloadAndCallsTheUpdateOff) {
  DownloadResult failed = Whole(kNew);
  failed.transferOk = false;
  // Whatever the task's end: a download that had just arrived whole is not put in place any
  // more, and a failure that comes after the close is not reported.
  for (const DownloadResult& result : {Whole(kNew), failed}) {
    FakeRuntime runtime;
    ScriptedDownload scripted;
    TaskParam record;
    UpdateWindowLogic logic(runtime, state, scripted, record);
    runtime.SetFile(kProgram, "old program");
    logic.OnCreated();
    runtime.SetFile(kDownloadFile, kNew);
    // The close must stop the download once, and the end that follows, whole or failed, is neither
    // put in place nor reported.
    logic.OnWindowClosed();
    EXPECT_EQ(scripted.stops, 1);
    scripted.result = result;
    logic.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
    EXPECT_EQ(runtime.File(kProgram), "old program");
    EXPECT_FALSE(runtime.Exists(kDownloadFile));
    EXPECT_TRUE(runtime.MessageBoxes().empty());
    EXPECT_TRUE(runtime.ProgramsRun().empty());
  }
}

// A run time that lets the test act at the moment the completion asks for the program's name:
// after the download has been checked, before anything is replaced.
class HookedRuntime : public FakeRuntime {
 public:
  // Asked after the download has been checked and before anything is replaced, so the hook closes
  // the window at exactly that point.
  std::filesystem::path ExecutableName() override {
    if (onExecutableName) onExecutableName();
    return FakeRuntime::ExecutableName();
  }
  std::function<void()> onExecutableName;
};

TEST_F(UpdateWindowTest, ACloseWhileTheDownloadIsCheckedStillCallsItOff) {
  HookedRuntime runtime;
  ScriptedDownload scripted;
  TaskParam record;
  UpdateWindowLogic logic(runtime, state, scripted, record);
  runtime.SetFile(kProgram, "old program");
  runtime.onExecutableName = [&] { logic.OnWindowClosed(); };
  logic.OnCreated();
  runtime.SetFile(kDownloadFile, kNew);
  scripted.result = Whole(kNew);
  logic.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
  EXPECT_EQ(runtime.File(kProgram), "old program");
  EXPECT_FALSE(runtime.Exists(kDownloadFile));
  EXPECT_TRUE(runtime.MessageBoxes().empty());
  EXPECT_TRUE(runtime.ProgramsRun().empty());
}

TEST_F(UpdateWindowTest, NoCloseAfterTheWindowHasGone) {
  // A null close callback is the window having gone. The failure box is still shown, but no close
  // is counted.
  window.SetCloseWindow(nullptr);
  window.OnCreated();
  window.OnDownloadEvent(DownloadEvent::TaskEnded, 0);
  EXPECT_EQ(rt.MessageBoxes().size(), 1u);
  EXPECT_EQ(closed, 0);
}

}  // namespace
}  // namespace quorvel
