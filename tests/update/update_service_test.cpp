#include "update/update_service.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "build_config.h"
#include "support/loopback_server.h"
#include "support/minisign_keys.h"
#include "support/program_folder.h"
#include "support/sha256.h"
#include "support/tls_test_server.h"
#include "text/encoding.h"
#include "update/disk_runtime.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::DiskRuntime;
using test::FileText;
using test::LoopbackServer;
using test::MinisignKeys;
using test::OtherPlatform;
using test::RecordedRequest;
using test::ReleaseComment;
using test::Reply;

long PeakResidentKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One start of the program: a run directory holding the old program, the process-wide values, the
// update service, and a stand-in for the update window that waits for the update's outcome.
struct UpdateRun {
  UpdateRun(const std::string& site, UpdateTrust trust, std::chrono::milliseconds patience)
      : service(rt, state, {.publisherSite = site, .counterHost = "", .counterSiteId = ""},
                std::move(trust), patience) {
    state.Update([](ProcessValues& v) { v.currentVersion = "2.0"; });
    std::ofstream(rt.Dir() / "quorvel") << "old program";
    ::chmod((rt.Dir() / "quorvel").c_str(), 0750);
    rt.SetShowUpdateWindowHandler([this] {
      UpdateWindowLogic& window = service.Window();
      window.SetCloseWindow([this] { rt.Close(); });
      window.OnCreated();
      if (whileDownloading) whileDownloading(window);
      outcome = rt.WaitForOutcome();
      window.SetCloseWindow(nullptr);
      window.OnWindowClosed();  // as the dialog does once it has closed
    });
  }
  // The check; returns once a download it started has ended.
  void Check() {
    service.CheckForUpdate();
    service.WaitForStop(60000);
  }

  DiskRuntime rt;
  AppState state;
  UpdateService service;
  std::function<void(UpdateWindowLogic&)> whileDownloading;  // in the window, after creation
  bool outcome = false;
};

// The whole update from the check on, with the real download object: the manifest, the new
// program and its signature come from a loopback publisher site (plain http, or https with a
// certificate of the test's own). The new program is signed at test time with a key made for the
// test.
class UpdateServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys = std::make_unique<MinisignKeys>();
    newProgram = FileText(QUORVEL_MARK_PROGRAM);
    signature = keys->Sign(newProgram);
  }
  static void TearDownTestSuite() { keys.reset(); }

  // A start whose update check reads `manifestText` from `site` (the plain http one by default).
  // `patience`: how long the update waits for the new program to say that it runs.
  std::unique_ptr<UpdateRun> Start(const std::string& manifestText, const std::string& site = "",
                                   const std::string& ca = "",
                                   std::chrono::milliseconds patience = kNewProgramPatience) {
    {
      std::lock_guard lock(mutex);
      manifest = manifestText;
    }
    return std::make_unique<UpdateRun>(
        site.empty() ? server.Url("") : site,
        UpdateTrust{.publicKey = keys->PublicKeyLine(), .testCaPem = ca}, patience);
  }
  // The same, run: an update was offered and its window came to an end.
  std::unique_ptr<UpdateRun> Update(const std::string& manifestText, const std::string& site = "",
                                    const std::string& ca = "") {
    auto run = Start(manifestText, site, ca);
    run->Check();
    EXPECT_EQ(run->rt.UpdateWindowsShown(), 1);
    EXPECT_TRUE(run->outcome);
    return run;
  }
  std::string Signed(const std::string& path, const std::string& signaturePath = "/new.minisig") {
    return "bb:2.1;dz:" + server.Url(path) + ";sig:" + server.Url(signaturePath) + ";";
  }

  static void ExpectReplacedAndStarted(UpdateRun& run) {
    DiskRuntime& rt = run.rt;
    ASSERT_EQ(rt.MessageBoxes().size(), 1u);
    EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新成功！"));
    EXPECT_EQ(rt.EndedWith(), std::vector<int>{0});
    EXPECT_EQ(rt.ProgramsRun(), std::vector<fs::path>{rt.Dir() / "quorvel"});
    EXPECT_EQ(rt.WaitPrograms(), std::vector<int>{0});
    EXPECT_EQ(FileText(rt.Dir() / "mark"), "ran as quorvel\n");
    EXPECT_EQ(FileText(rt.Dir() / "quorvel"), newProgram);
    struct stat st {};
    ASSERT_EQ(::stat((rt.Dir() / "quorvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);  // the running program's mode
    // Neither the download nor the old program is left behind.
    EXPECT_EQ(test::FileNames(rt.Dir()), (std::vector<std::string>{"mark", "quorvel"}));
    EXPECT_EQ(rt.Closed(), 0);
  }
  static void ExpectSuccessThenFailure(DiskRuntime& rt);
  static void ExpectOldProgramKept(UpdateRun& run,
                                   const std::vector<std::string>& files = {"quorvel"}) {
    DiskRuntime& rt = run.rt;
    EXPECT_EQ(FileText(rt.Dir() / "quorvel"), "old program");
    EXPECT_EQ(test::FileNames(rt.Dir()), files);
    ASSERT_EQ(rt.MessageBoxes().size(), 1u);
    EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新失败，请稍后再试！"));
    EXPECT_EQ(rt.Closed(), 1);
    EXPECT_TRUE(rt.ProgramsRun().empty());
    EXPECT_TRUE(rt.EndedWith().empty());
  }

  static inline std::unique_ptr<MinisignKeys> keys;
  static inline std::string newProgram;
  static inline std::string signature;

  std::mutex mutex;
  std::string manifest;  // guarded by mutex
  LoopbackServer server{[this](const RecordedRequest& r) {
    if (r.target == "/gather/ver.html") {
      std::lock_guard lock(mutex);
      return Reply::Ok(manifest);
    }
    if (r.target == "/new.exe") return Reply::Ok(newProgram);
    if (r.target == "/new.minisig") return Reply::Ok(signature);
    if (r.target == "/other.minisig") return Reply::Ok(keys->Sign("another program"));
    if (r.target == "/legacy.minisig") return Reply::Ok(keys->Sign(newProgram, "old", true));
    // The publisher's own valid signatures, of other releases.
    if (r.target == "/older.minisig")
      return Reply::Ok(keys->Sign(newProgram, ReleaseComment("1.5")));
    if (r.target == "/push.minisig") {
      return Reply::Ok(keys->Sign(newProgram, ReleaseComment("2.1", "quorvel-push")));
    }
    if (r.target == "/platform.minisig") {
      return Reply::Ok(keys->Sign(newProgram, ReleaseComment("2.1", "quorvel", OtherPlatform())));
    }
    if (r.target == "/text.txt") return Reply::Ok("just some text");
    // The ELF header of a program for this system with nothing behind it: it passes every check
    // but cannot run.
    if (r.target == "/broken.exe") return Reply::Ok(newProgram.substr(0, 64));
    if (r.target == "/broken.minisig") return Reply::Ok(keys->Sign(newProgram.substr(0, 64)));
    if (r.target == "/text.minisig") return Reply::Ok(keys->Sign("just some text"));
    if (r.target == "/error.html") {
      return Reply::Ok("<html><body>Service temporarily unavailable</body></html>");
    }
    if (r.target == "/cut.exe") {
      // No length: the body ends where the connection does, here halfway.
      return Reply{.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" +
                            newProgram.substr(0, newProgram.size() / 2)};
    }
    if (r.target == "/short.exe") {
      return Reply{
          .bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(newProgram.size()) +
                   "\r\nConnection: close\r\n\r\n" + newProgram.substr(0, newProgram.size() / 2)};
    }
    if (r.target == "/endless.exe") {
      return Reply{.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
                   .fill = Reply::kEndless};
    }
    if (r.target == "/2gb.exe") {
      return Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n",
                   .fill = Reply::kEndless};
    }
    if (r.target == "/trickle.exe") {
      // Never idle long enough for the receive time-out, never done: only a stop ends it.
      Reply reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" +
                           newProgram.substr(0, 1000),
                  .fill = Reply::kEndless};
      reply.chunkSize = 100;
      reply.chunkDelayMs = 50;
      return reply;
    }
    return Reply::Http("404 Not Found", "gone");
  }};
};

TEST_F(UpdateServiceTest, AValidSignatureOverPlainHttpReplacesAndStartsTheNewProgram) {
  auto run = Update(Signed("/new.exe"));
  ExpectReplacedAndStarted(*run);
}

TEST_F(UpdateServiceTest, AnHttpsManifestWithTheChecksumReplacesAndStartsTheNewProgram) {
  test::TlsTestServer site([&](const std::string& path) {
    if (path != "/gather/ver.html") return test::TlsReply{.status = 404};
    return test::TlsReply{.body = "bb:2.1;dz:" + server.Url("/new.exe") +
                                  ";sha256:" + Sha256Hex(newProgram) + ";"};
  });
  auto run = Update("", site.Url(""), site.CertificatePem());
  ExpectReplacedAndStarted(*run);
}

TEST_F(UpdateServiceTest, EveryUntrustworthyDownloadKeepsTheOldProgram) {
  const std::string hash = "sha256:" + Sha256Hex(newProgram) + ";";
  struct Case {
    const char* what;
    std::string manifest;
    bool downloads;  // whether the file is fetched at all
  };
  const Case cases[] = {
      {"an HTML error page", Signed("/error.html"), true},
      {"a close-delimited body cut off", Signed("/cut.exe"), true},
      {"a body shorter than announced", Signed("/short.exe"), true},
      {"a signature of another file", Signed("/new.exe", "/other.minisig"), true},
      {"a signed file that is no program", Signed("/text.txt", "/text.minisig"), true},
      {"a valid signature but a wrong checksum",
       Signed("/new.exe") + "sha256:" + Sha256Hex("another program") + ";", true},
      {"not found", Signed("/missing.exe"), true},
      {"a legacy signature", Signed("/new.exe", "/legacy.minisig"), false},
      {"an older release", Signed("/new.exe", "/older.minisig"), false},
      {"the other program", Signed("/new.exe", "/push.minisig"), false},
      {"another platform", Signed("/new.exe", "/platform.minisig"), false},
      {"a signature that cannot be fetched", Signed("/new.exe", "/missing.minisig"), false},
      {"a signature file that is no signature", Signed("/new.exe", "/text.txt"), false},
      {"the right checksum over plain http", "bb:2.1;dz:" + server.Url("/new.exe") + ";" + hash,
       false},
      {"nothing but the address", "bb:2.1;dz:" + server.Url("/new.exe") + ";", false},
      {"not http", "bb:2.1;dz:file:///etc/hostname;sig:" + server.Url("/new.minisig") + ";", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = server.RequestCount();
    auto run = Update(c.manifest);
    ExpectOldProgramKept(*run);
    // The manifest, the signature when one is named, and the file only when it could be trusted.
    const bool named = c.manifest.find("sig:") != std::string::npos;
    EXPECT_EQ(server.RequestCount() - before, 1u + (named ? 1u : 0u) + (c.downloads ? 1u : 0u));
  }
}

TEST_F(UpdateServiceTest, AnExecutableNamedLikeTheDownloadIsLeftAlone) {
  const fs::path users = "Veltrop.exe";
  for (const char* path : {"/new.exe", "/error.html"}) {
    SCOPED_TRACE(path);
    auto run = Start(Signed(path));
    std::ofstream(run->rt.Dir() / users) << "the user's own program";
    ::chmod((run->rt.Dir() / users).c_str(), 0755);
    run->Check();
    EXPECT_EQ(FileText(run->rt.Dir() / users), "the user's own program");
  }
  auto failed = Start(Signed("/error.html"));
  std::ofstream(failed->rt.Dir() / users) << "the user's own program";
  failed->Check();
  ExpectOldProgramKept(*failed, {"Veltrop.exe", "quorvel"});
}

TEST_F(UpdateServiceTest, ClosingTheWindowDuringTheDownloadCallsTheUpdateOff) {
  auto run = Start(Signed("/trickle.exe"));
  run->whileDownloading = [&](UpdateWindowLogic& window) {
    // Part of the file has arrived and the rest is slow to come: the user closes the window.
    ASSERT_TRUE(server.WaitForRequests(3, 30000));
    const fs::path file = window.DownloadFile();
    for (int i = 0; i < 3000 && fs::file_size(file) < 1000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fs::file_size(file), 1000u);
    window.OnWindowClosed();
    run->rt.Close();  // the dialog's own close
  };
  run->service.CheckForUpdate();
  ASSERT_TRUE(run->outcome);
  // The download stops because of the close: the trickle would go on for hours.
  EXPECT_TRUE(run->service.WaitForStop(60000));
  EXPECT_TRUE(server.WaitForClosedConnections(3, 60000));
  EXPECT_EQ(FileText(run->rt.Dir() / "quorvel"), "old program");
  EXPECT_EQ(test::FileNames(run->rt.Dir()), std::vector<std::string>{"quorvel"});
  EXPECT_TRUE(run->rt.MessageBoxes().empty());
  EXPECT_TRUE(run->rt.ProgramsRun().empty());
  EXPECT_TRUE(run->rt.EndedWith().empty());
}

// Cannot be started, dies at once (with exit code 0), ends with exit code 1 a while later, or hangs
// without a word for the whole patience (and is ended): the new program never said that it runs,
// so the old program is put back, and this one, which never ended, goes on.
TEST_F(UpdateServiceTest, ANewProgramThatNeverSaysItRunsGivesWayToTheOldOne) {
  struct Case {
    std::string manifest;
    std::string mode;  // the new program's "mark-mode"
    std::chrono::milliseconds patience;
    std::vector<std::string> files;
  };
  // Only "linger" can use up the patience; the others end long before it.
  const Case cases[] = {
      {Signed("/broken.exe", "/broken.minisig"), "die", kNewProgramPatience, {"quorvel"}},
      {Signed("/new.exe"), "die", kNewProgramPatience, {"mark", "quorvel"}},
      {Signed("/new.exe"), "fail", kNewProgramPatience, {"mark", "quorvel"}},
      {Signed("/new.exe"), "linger", std::chrono::milliseconds(300), {"mark", "quorvel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest + " " + c.mode);
    auto run = Start(c.manifest, "", "", c.patience);
    std::ofstream(run->rt.Dir() / "mark-mode") << c.mode;
    run->Check();
    EXPECT_EQ(run->rt.UpdateWindowsShown(), 1);
    ASSERT_TRUE(run->outcome);
    fs::remove(run->rt.Dir() / "mark-mode");
    DiskRuntime& rt = run->rt;
    EXPECT_EQ(FileText(rt.Dir() / "quorvel"), "old program");
    struct stat st {};
    ASSERT_EQ(::stat((rt.Dir() / "quorvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // A hung one was ended, not left to run on: it never got to leave "mark-lingered".
    EXPECT_EQ(test::FileNames(rt.Dir()), c.files);
    EXPECT_EQ(rt.ProgramPatiences(), std::vector<std::chrono::milliseconds>{c.patience});
    ExpectSuccessThenFailure(rt);
  }
}

void UpdateServiceTest::ExpectSuccessThenFailure(DiskRuntime& rt) {
  ASSERT_EQ(rt.MessageBoxes().size(), 2u);
  EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新成功！"));
  EXPECT_EQ(rt.MessageBoxes()[1].text, Gbk("更新失败，请稍后再试！"));
  EXPECT_EQ(rt.ProgramsRun(), std::vector<fs::path>{rt.Dir() / "quorvel"});
  EXPECT_TRUE(rt.EndedWith().empty());
  EXPECT_EQ(rt.Closed(), 1);
}

TEST_F(UpdateServiceTest, AnEndlessBodyStopsAtTheSizeLimitWithoutFillingMemory) {
  // Both known and unknown length: the announced 2 GB is refused at once, the endless one at the
  // 256 MiB limit, which it reaches while memory stays where it was.
  const long before = PeakResidentKb();
  for (const char* path : {"/2gb.exe", "/endless.exe"}) {
    SCOPED_TRACE(path);
    auto run = Update(Signed(path));
    ExpectOldProgramKept(*run);
  }
  EXPECT_LT(PeakResidentKb() - before, 64 * 1024);
  EXPECT_GE(server.FillBytesSent(), 256u << 20);  // the endless one ran up to the limit
}

TEST(UpdateServiceAddressesTest, BuiltFromTheAddressesGiven) {
  test::FakeRuntime rt;
  AppState state;
  const UpdateService service(rt, state,
                              {.publisherSite = "https://publisher.test:8443",
                               .counterHost = "counter.test:81",
                               .counterSiteId = "1234567890"});
  EXPECT_EQ(service.ManifestUrl(), "https://publisher.test:8443/gather/ver.html");
  const UsageCounter counter = service.Counter();
  EXPECT_EQ(counter.host, "counter.test:81");
  EXPECT_EQ(counter.siteId, "1234567890");
  EXPECT_EQ(counter.pageAddress, "https://publisher.test:8443");
}

TEST(UpdateServiceAddressesTest, TheBuildsDefaultsAreTheCompiledIn) {
  const ServiceAddresses defaults = DefaultServiceAddresses();
  EXPECT_EQ(defaults.publisherSite, QUORVEL_PUBLISHER_SITE);
  EXPECT_EQ(defaults.counterHost, QUORVEL_COUNTER_HOST);
  EXPECT_EQ(defaults.counterSiteId, QUORVEL_COUNTER_SITE_ID);
  EXPECT_EQ(ProgramVersion(), "2.0.0.0");
  EXPECT_EQ(ComparedVersion(ProgramVersion()), "2.0");
  EXPECT_EQ(ComparedVersion("3"), "3");
  EXPECT_EQ(ComparedVersion("2.10.4"), "2.10");
  // The release build trusts its compiled-in key and the system's certificates, nothing else.
  const UpdateTrust trust = ReleaseUpdateTrust();
  EXPECT_EQ(trust.publicKey, QUORVEL_UPDATE_PUBLIC_KEY);
  EXPECT_EQ(trust.testCaPem, "");
}

}  // namespace
}  // namespace quorvel
