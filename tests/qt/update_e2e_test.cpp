// The real program with its publisher site and counter on loopback ports of the test's own: start,
// the update check finds a newer version, UpdateWindow downloads it, and the new program runs in
// place of the old. The program runs as a child process (its completion ends the process); this
// same executable is that child when started with "--program SITE COUNTER", with a stand-in user
// who answers message boxes.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "qt/program.h"
#include "support/loopback_server.h"
#include "support/minisign_keys.h"
#include "support/program_folder.h"
#include "support/publisher_site.h"
#include "support/update_outcome.h"

extern char** environ;

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::FileText;
using test::LoopbackServer;
using test::PublisherSite;
using test::RecordedRequest;
using test::Reply;

void AppendLine(const fs::path& path, const std::string& line) {
  std::ofstream(path, std::ios::app) << line << "\n";
}

// --- The child: the program as main() starts it, plus a user who answers every message box with
// OK (none while the file "hold-box" is there) and notes its text in "user.log" beside the
// program. The user closes UpdateWindow as soon as
// the file "close-update" appears there, and once MainWindow shows, closes it as soon as the file
// "quit" does.
int RunProgramAsChild(int argc, char** argv) {
  if (argc < 5) return 2;
  const ServiceAddresses services{
      .publisherSite = argv[2], .counterHost = argv[3], .counterSiteId = "1234567890"};
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QApplication app(argc, argv);
  const fs::path dir = QCoreApplication::applicationDirPath().toStdString();
  QDir::setCurrent(QCoreApplication::applicationDirPath());

  QTimer user;
  QObject::connect(&user, &QTimer::timeout, &app, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // Marked on the box itself: a later box may come at the address of an earlier one.
      if (box != nullptr && box->isVisible() && !box->property("answered").toBool()) {
        box->setProperty("answered", true);
        AppendLine(dir / "user.log",
                   "box " + box->windowTitle().toStdString() + " " + box->text().toStdString());
        // "hold-box": the user walks away and leaves the box open.
        if (!fs::exists(dir / "hold-box")) box->button(QMessageBox::Ok)->click();
        return;
      }
      if (w->objectName() == u"UpdateWindow"_qs && w->isVisible() &&
          fs::exists(dir / "close-update")) {
        // "destroy" in the file: its native window is destroyed under it instead of a close.
        if (FileText(dir / "close-update") == "destroy") {
          AppendLine(dir / "user.log", "destroyed update window");
          w->windowHandle()->destroy();
        } else {
          AppendLine(dir / "user.log", "closed update window");
          w->close();
        }
        return;
      }
      if (w->objectName() == u"MainWindow"_qs && w->isVisible() && fs::exists(dir / "quit")) {
        AppendLine(dir / "user.log", "main window");
        QApplication::quit();
      }
    }
  });
  user.start(20);

  // As main() does it, with the test's key in place of the release build's.
  Program program(services, UpdateTrust{.publicKey = argv[4]});
  program.Start();
  const int code = program.Exec();
  program.Shutdown();
  return code;
}

// --- The test.

class UpdateEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keys = std::make_unique<test::MinisignKeys>(); }
  static void TearDownTestSuite() { keys.reset(); }

  void SetUp() override {
    char pattern[] = "/tmp/quorvel-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::copy_file("/proc/self/exe", dir / "quorvel");
    ::chmod((dir / "quorvel").c_str(), 0755);
    oldProgram = FileText(dir / "quorvel");
    newProgram = FileText(QUORVEL_MARK_PROGRAM);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  // Starts the copied program and waits (bounded) for it to end; its exit code, or -1.
  int RunProgram(const std::string& site, const std::string& counterHost,
                 const std::function<void()>& whileRunning = {}) {
    const std::string path = (dir / "quorvel").string();
    const std::string key = keys->PublicKeyLine();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--program"),
                    const_cast<char*>(site.c_str()), const_cast<char*>(counterHost.c_str()),
                    const_cast<char*>(key.c_str()),  nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    running = pid;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int status = 0;
    std::thread waiter([&] {
      ::waitpid(pid, &status, 0);
      std::lock_guard lock(mutex);
      done = true;
      ended.notify_all();
    });
    if (whileRunning) whileRunning();
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::seconds(120), [&] { return done; })) {
      ::kill(pid, SIGKILL);
      ended.wait(lock, [&] { return done; });
    }
    lock.unlock();
    waiter.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The new program is started detached; it leaves its mark shortly after the old one ends.
  bool WaitForMark() const { return test::WaitForFile(dir / "mark"); }
  std::vector<std::string> Names() const { return test::FileNames(dir); }

  static inline std::unique_ptr<test::MinisignKeys> keys;
  pid_t running = 0;  // the program RunProgram started last
  fs::path dir;
  std::string oldProgram;
  std::string newProgram;
};

TEST_F(UpdateEndToEndTest, StartUpdateWindowSignedDownloadNewProgramRuns) {
  PublisherSite publisher(keys->Sign(newProgram), Reply::Ok(newProgram));
  EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1"), 0);
  ASSERT_TRUE(WaitForMark());
  EXPECT_EQ(FileText(dir / "mark"), "ran as quorvel\n");
  EXPECT_EQ(FileText(dir / "quorvel"), newProgram);
  // Neither the download nor the old program is left behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"mark", "quorvel", "user.log"}));
  EXPECT_EQ(FileText(dir / "user.log"), test::kUpdatedBox);
  EXPECT_EQ(publisher.RequestLines(), test::WholeUpdateRequests());
}

// The new program dies at once (exit code 0), or ends with exit code 1 a while later, without
// saying that it runs: the old program is put back and comes back, its main window shown.
TEST_F(UpdateEndToEndTest, ANewProgramThatEndsWithoutAWordGivesWayToTheOldOne) {
  for (const char* mode : {"die", "fail"}) {
    SCOPED_TRACE(mode);
    PublisherSite publisher(keys->Sign(newProgram), Reply::Ok(newProgram));
    std::ofstream(dir / "mark-mode") << mode;
    std::ofstream(dir / "quit") << "";
    EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1"), 0);
    test::ExpectTheOldProgramCameBack(dir, "quorvel", oldProgram);
    for (const char* file : {"mark", "mark-mode", "quit", "user.log"}) fs::remove(dir / file);
  }
}

// Killed while "更新成功！" waits for the user: the program's file is still the old one and nothing
// hides beside it but the download, which the next start removes.
TEST_F(UpdateEndToEndTest, AProgramKilledAtTheSuccessBoxKeepsItsFileAndTheNextStartCleansUp) {
  PublisherSite publisher(keys->Sign(newProgram), Reply::Ok(newProgram));
  std::ofstream(dir / "hold-box") << "";
  EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1",
                       [&] {
                         ASSERT_TRUE(test::WaitForFile(dir / "user.log"));
                         ::kill(running, SIGKILL);
                       }),
            -1);
  ASSERT_NO_FATAL_FAILURE(
      test::ExpectOnlyTheDownloadBesideTheOldProgram(dir, "quorvel", oldProgram, newProgram));
  std::ofstream(dir / "quit") << "";
  EXPECT_EQ(RunProgram("http://127.0.0.1:1", "127.0.0.1:1"), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"quit", "quorvel", "user.log"}));
}

// Signed by the publisher, but an older release, the other program or another platform's: the
// file is not even fetched, and the program goes on.
TEST_F(UpdateEndToEndTest, ASignedReleaseOtherThanTheOfferedOneKeepsTheProgram) {
  for (const std::string& comment :
       {test::ReleaseComment("1.5"), test::ReleaseComment("2.1", "quorvel-push"),
        test::ReleaseComment("2.1", "quorvel", test::OtherPlatform())}) {
    SCOPED_TRACE(comment);
    PublisherSite publisher(keys->Sign(newProgram, comment), Reply::Ok(newProgram));
    std::ofstream(dir / "quit") << "";
    EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1"), 0);
    EXPECT_EQ(FileText(dir / "quorvel"), oldProgram);
    EXPECT_EQ(FileText(dir / "user.log"), test::kFailedBox + test::kMainWindowClosed);
    EXPECT_EQ(Names(), (std::vector<std::string>{"quit", "quorvel", "user.log"}));
    EXPECT_EQ(publisher.Server().RequestCount(), 2u);  // the manifest and the signature
    fs::remove(dir / "user.log");
  }
}

// Closed by its close button, or its native window destroyed under it by something else: either
// way the download stops and the program is kept.
TEST_F(UpdateEndToEndTest, ClosingOrDestroyingUpdateWindowDuringTheDownloadKeepsTheProgram) {
  struct Case {
    const char* how;  // what the stand-in user finds in "close-update"
    const char* log;
  };
  for (const Case& c : {Case{"", "closed update window\nmain window\n"},
                        Case{"destroy", "destroyed update window\nmain window\n"}}) {
    SCOPED_TRACE(c.how);
    PublisherSite publisher(keys->Sign(newProgram), test::Trickle());
    bool downloadStopped = false;
    EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1",
                         [&] {
                           publisher.Server().WaitForRequests(3, 30000);
                           std::ofstream(dir / "close-update") << c.how;
                           // The close itself ends the download, before the program ends.
                           downloadStopped = publisher.Server().WaitForClosedConnections(3, 60000);
                           std::ofstream(dir / "quit") << "";
                         }),
              0);
    EXPECT_TRUE(downloadStopped);
    EXPECT_EQ(FileText(dir / "quorvel"), oldProgram);
    EXPECT_EQ(FileText(dir / "user.log"), c.log);
    EXPECT_EQ(Names(), (std::vector<std::string>{"close-update", "quit", "quorvel", "user.log"}));
    EXPECT_FALSE(fs::exists(dir / "mark"));
    for (const char* file : {"close-update", "quit", "user.log"}) fs::remove(dir / file);
  }
}

TEST_F(UpdateEndToEndTest, AFailedDownloadKeepsTheProgramAndStartUpGoesOn) {
  LoopbackServer publisher([&](const RecordedRequest& r) {
    if (r.target == "/gather/ver.html") {
      return Reply::Ok("bb:2.1;dz:" + publisher.Url("/files/gone.exe") +
                       ";sig:" + publisher.Url("/files/gone.exe.minisig") + ";");
    }
    if (r.target == "/files/gone.exe.minisig") return Reply::Ok(keys->Sign(newProgram));
    return Reply::Http("404 Not Found", "");
  });
  LoopbackServer counter([](const RecordedRequest&) { return Reply::Ok(""); });
  const std::string site = publisher.Url("");
  EXPECT_EQ(RunProgram(site, "127.0.0.1:" + std::to_string(counter.Port()),
                       [&] {
                         counter.WaitForRequests(1, 30000);
                         std::ofstream(dir / "quit") << "";
                       }),
            0);
  EXPECT_EQ(FileText(dir / "quorvel"), oldProgram);
  EXPECT_EQ(Names(), (std::vector<std::string>{"quit", "quorvel", "user.log"}));
  EXPECT_EQ(FileText(dir / "user.log"), test::kFailedBox + test::kMainWindowClosed);
  ASSERT_EQ(counter.RequestCount(), 1u);
  const RecordedRequest hit = counter.Requests()[0];
  EXPECT_TRUE(
      hit.target.starts_with("/stat.htm?id=1234567890&r=&iw=1&showp=0x0&lg=undefined"
                             "&cnzz_eid=none&p=" +
                             site + "&rnd="))
      << hit.target;
  EXPECT_NE(hit.headerBlock.find("Referer:" + site + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc > 1 && std::string_view(argv[1]) == "--program") {
    return quorvel::RunProgramAsChild(argc, argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
