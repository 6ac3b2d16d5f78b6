// The Windows program's update from start to restart, with its publisher site on a loopback port
// of the test's own: the update check finds a newer version, UpdateWindow downloads it, the
// signature is checked, the running program's file is renamed aside and the new one put in its
// place and started. The program runs as a child process (its completion ends the process); this
// same executable is that child when started with "--program SITE COUNTER KEY", as wWinMain
// starts it but with the test's key, and with a stand-in user who answers message boxes.
#include <commctrl.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "support/loopback_server.h"
#include "support/minisign_signer.h"
#include "support/program_folder.h"
#include "support/publisher_site.h"
#include "support/temp_dir.h"
#include "support/update_outcome.h"
#include "win/control_ids.h"
#include "win/program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::FileText;
using test::PublisherSite;
using test::RecordedRequest;
using test::Reply;

std::string Utf8(const std::wstring& wide) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::wstring WindowText(HWND window) {
  std::wstring text(1024, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), 1024)));
  return text;
}

// This process's visible top-level windows of window class `className` (the tests run beside
// other programs' windows).
std::vector<HWND> TopWindows(std::wstring_view className) {
  struct Search {
    std::wstring_view className;
    std::vector<HWND> found;
  } search{className, {}};
  ::EnumWindows(
      [](HWND window, LPARAM param) CALLBACK -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        if (process == ::GetCurrentProcessId() && std::wstring_view(name) == s.className &&
            ::IsWindowVisible(window)) {
          s.found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// --- The child: a user who answers every message box of this process with OK (none while the
// file "hold-box" is there) and notes its caption and text in "user.log" beside the program, and
// closes MainWindow once it shows when the file "quit" is there.
class StandInUser {
 public:
  explicit StandInUser(fs::path dir)
      : dir_(std::move(dir)), thread_([this](std::stop_token stop) { Run(stop); }) {}

 private:
  void Run(const std::stop_token& stop) {
    bool closed = false;
    bool destroyed = false;
    while (!stop.stop_requested()) {
      for (HWND box : TopWindows(L"#32770")) {
        // Marked on the box itself: a later box may come with the handle of an earlier one.
        if (::GetPropW(box, L"QuorvelAnswered") != nullptr) continue;
        ::SetPropW(box, L"QuorvelAnswered", reinterpret_cast<HANDLE>(1));
        std::ofstream(dir_ / "user.log", std::ios::app | std::ios::binary)
            << "box " << Utf8(WindowText(box)) << " " << Utf8(WindowText(::GetDlgItem(box, 0xFFFF)))
            << "\n";
        // "hold-box": the user walks away and leaves the box open.
        if (!fs::exists(dir_ / "hold-box")) {
          ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
      }
      // Another program can post any message to the window; DestroyWindow itself works only on
      // the window's own thread.
      const std::vector<HWND> updates = TopWindows(win::kUpdateWindowClass);
      if (!destroyed && !updates.empty() && fs::exists(dir_ / "destroy-update")) {
        std::ofstream(dir_ / "user.log", std::ios::app | std::ios::binary)
            << "destroyed update window\n";
        ::PostMessageW(updates.front(), WM_DESTROY, 0, 0);
        destroyed = true;
      }
      const std::vector<HWND> mains = TopWindows(win::kMainWindowClass);
      if (!closed && !mains.empty() && fs::exists(dir_ / "quit")) {
        std::ofstream(dir_ / "user.log", std::ios::app | std::ios::binary) << "main window\n";
        ::PostMessageW(mains.front(), WM_CLOSE, 0, 0);
        closed = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  fs::path dir_;
  std::jthread thread_;
};

int RunProgramAsChild(char** argv) {
  const ServiceAddresses services{
      .publisherSite = argv[2], .counterHost = argv[3], .counterSiteId = "1234567890"};
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{
      .dwSize = sizeof(INITCOMMONCONTROLSEX),
      .dwICC = ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  const fs::path self = platform::ExecutablePath();
  ::SetCurrentDirectoryW(self.parent_path().c_str());
  int code = 0;
  {
    const StandInUser user(self.parent_path());
    win::Program program(services, UpdateTrust{.publicKey = argv[4]});
    program.Start();
    code = program.Exec();
    program.Shutdown();
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  curl_global_cleanup();
  return code;
}

// --- The test.

class UpdateEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeTempDir("quorvel-update-e2e-");
    ASSERT_FALSE(dir.empty());
    fs::copy_file(platform::ExecutablePath(), dir / "quorvel.exe");
    oldProgram = FileText(dir / "quorvel.exe");
    newProgram = FileText(QUORVEL_MARK_PROGRAM);
    ASSERT_FALSE(newProgram.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  // Starts the copied program, runs `whileRunning` with its process, and waits (bounded) for it to
  // end; its exit code, or -1.
  int RunProgram(const std::string& site, const std::string& counterHost, const std::string& key,
                 const std::function<void(HANDLE)>& whileRunning = {}) {
    const fs::path program = dir / "quorvel.exe";
    std::wstring commandLine = L"\"" + program.wstring() + L"\" --program " +
                               fs::path(site).wstring() + L" " + fs::path(counterHost).wstring() +
                               L" " + fs::path(key).wstring();
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          dir.c_str(), &startup, &info)) {
      return -1;
    }
    ::CloseHandle(info.hThread);
    if (whileRunning) whileRunning(info.hProcess);
    if (::WaitForSingleObject(info.hProcess, 120000) != WAIT_OBJECT_0) {
      ::TerminateProcess(info.hProcess, 99);
      ::WaitForSingleObject(info.hProcess, INFINITE);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    return static_cast<int>(code);
  }

  // The new program is started detached; it leaves its mark shortly after the old one ends.
  bool WaitForMark() const { return test::WaitForFile(dir / "mark"); }
  std::vector<std::string> Names() const { return test::FileNames(dir); }

  fs::path dir;
  std::string oldProgram;
  std::string newProgram;
};

TEST_F(UpdateEndToEndTest, ASignedDownloadReplacesTheRunningProgramAndStartsIt) {
  const test::MinisignSigner signer;
  const std::string signature = signer.Sign(newProgram);
  PublisherSite publisher(signature, Reply::Ok(newProgram));
  EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1", signer.PublicKeyLine()), 0);
  ASSERT_TRUE(WaitForMark());
  EXPECT_EQ(FileText(dir / "mark"), "ran as quorvel.exe\n");
  EXPECT_EQ(FileText(dir / "quorvel.exe"), newProgram);
  EXPECT_EQ(FileText(dir / "user.log"), test::kUpdatedBox);
  // The download is gone. The old program's file could not be deleted while it ran: it is kept
  // beside the new one under its reserved name, and the next start removes it.
  std::vector<std::string> names = Names();
  const std::string oldPrefix = platform::OldFilePrefix(dir / "quorvel.exe");
  const auto kept = std::find_if(names.begin(), names.end(),
                                 [&](const std::string& n) { return n.starts_with(oldPrefix); });
  ASSERT_NE(kept, names.end());
  EXPECT_EQ(FileText(dir / *kept), oldProgram);
  names.erase(kept);
  EXPECT_EQ(names, (std::vector<std::string>{"mark", "quorvel.exe", "user.log"}));
  platform::RemoveKeptOldFiles(dir / "quorvel.exe");
  EXPECT_EQ(Names(), (std::vector<std::string>{"mark", "quorvel.exe", "user.log"}));
  EXPECT_EQ(publisher.RequestLines(), test::WholeUpdateRequests());
}

// The new program dies at once (exit code 0), or ends with exit code 1 a while later, without
// saying that it runs: the kept file is renamed back, and the old program, which never ended,
// comes back with its main window.
TEST_F(UpdateEndToEndTest, ANewProgramThatEndsWithoutAWordGivesWayToTheOldOne) {
  const test::MinisignSigner signer;
  const std::string signature = signer.Sign(newProgram);
  for (const char* mode : {"die", "fail"}) {
    SCOPED_TRACE(mode);
    PublisherSite publisher(signature, Reply::Ok(newProgram));
    std::ofstream(dir / "mark-mode") << mode;
    std::ofstream(dir / "quit") << "";
    EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1", signer.PublicKeyLine()), 0);
    test::ExpectTheOldProgramCameBack(dir, "quorvel.exe", oldProgram);
    for (const char* file : {"mark", "mark-mode", "quit", "user.log"}) fs::remove(dir / file);
  }
}

// Ended while "更新成功！" waits for the user: the program's file is still the old one and nothing
// hides beside it but the download, which the next start removes.
TEST_F(UpdateEndToEndTest, AProgramEndedAtTheSuccessBoxKeepsItsFileAndTheNextStartCleansUp) {
  const test::MinisignSigner signer;
  PublisherSite publisher(signer.Sign(newProgram), Reply::Ok(newProgram));
  std::ofstream(dir / "hold-box") << "";
  EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1", signer.PublicKeyLine(),
                       [&](HANDLE process) {
                         EXPECT_TRUE(test::WaitForFile(dir / "user.log"));
                         ::TerminateProcess(process, 9);
                       }),
            9);
  ASSERT_NO_FATAL_FAILURE(
      test::ExpectOnlyTheDownloadBesideTheOldProgram(dir, "quorvel.exe", oldProgram, newProgram));
  std::ofstream(dir / "quit") << "";
  EXPECT_EQ(RunProgram("http://127.0.0.1:1", "127.0.0.1:1", signer.PublicKeyLine()), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"quit", "quorvel.exe", "user.log"}));
}

// The update window told it is destroyed by something other than its close button or Escape: a
// close too. The download stops and nothing is replaced.
TEST_F(UpdateEndToEndTest, AnUpdateWindowDestroyedFromOutsideCallsTheUpdateOff) {
  const test::MinisignSigner signer;
  const std::string signature = signer.Sign(newProgram);
  PublisherSite publisher(signature, test::Trickle());
  bool downloadStopped = false;
  std::jthread user([&] {
    publisher.Server().WaitForRequests(3, 30000);
    std::ofstream(dir / "destroy-update") << "";
    // The destruction itself ends the download, before the program ends.
    downloadStopped = publisher.Server().WaitForClosedConnections(3, 60000);
    std::ofstream(dir / "quit") << "";
  });
  EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1", signer.PublicKeyLine()), 0);
  user.join();
  EXPECT_TRUE(downloadStopped);
  EXPECT_EQ(FileText(dir / "quorvel.exe"), oldProgram);
  EXPECT_EQ(FileText(dir / "user.log"), "destroyed update window\nmain window\n");
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"destroy-update", "quit", "quorvel.exe", "user.log"}));
}

// Signed by a stranger, or by the publisher but for an older release, the other program or
// another platform: the program is kept and goes on to MainWindow. Such a signature is refused
// before the file is fetched.
TEST_F(UpdateEndToEndTest, ASignatureOfAStrangerOrOfAnotherReleaseKeepsTheProgram) {
  const test::MinisignSigner signer;
  const test::MinisignSigner stranger;
  const std::string signatures[] = {
      stranger.Sign(newProgram),
      signer.Sign(newProgram, test::ReleaseComment("1.5")),
      signer.Sign(newProgram, test::ReleaseComment("2.1", "quorvel-push")),
      signer.Sign(newProgram, test::ReleaseComment("2.1", "quorvel", test::OtherPlatform())),
  };
  for (const std::string& signature : signatures) {
    SCOPED_TRACE(signature);
    PublisherSite publisher(signature, Reply::Ok(newProgram));
    // After the failure the program goes on to MainWindow; the user closes it once it shows.
    std::ofstream(dir / "quit") << "";
    EXPECT_EQ(RunProgram(publisher.Url(""), "127.0.0.1:1", signer.PublicKeyLine()), 0);
    EXPECT_EQ(FileText(dir / "quorvel.exe"), oldProgram);
    EXPECT_EQ(FileText(dir / "user.log"), test::kFailedBox + test::kMainWindowClosed);
    EXPECT_EQ(Names(), (std::vector<std::string>{"quit", "quorvel.exe", "user.log"}));
    EXPECT_EQ(publisher.Server().RequestCount(), 2u);  // the manifest and the signature
    fs::remove(dir / "user.log");
  }
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  if (argc >= 5 && std::string_view(argv[1]) == "--program") {
    return quorvel::RunProgramAsChild(argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
