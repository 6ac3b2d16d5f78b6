#include "update/update_service.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>

#include "build_config.h"
#include "support/loopback_server.h"
#include "text/encoding.h"
#include "update/disk_runtime.h"
#include "update/sha256.h"

namespace quorvel {
namespace {

using test::DiskRuntime;
using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole update from the check on, with the real download object: the manifest and the new
// program come from a loopback publisher site, files live in a temporary folder.
class UpdateServiceTest : public ::testing::Test {
 protected:
  UpdateServiceTest() {
    newProgram = FileText(QUORVEL_MARK_PROGRAM);
    state.Update([](ProcessValues& v) { v.currentVersion = "2.0"; });
    std::ofstream(rt.Dir() / "quorvel") << "old program";
    ::chmod((rt.Dir() / "quorvel").c_str(), 0750);
    rt.SetShowUpdateWindowHandler([this] {
      service.Window().SetCloseWindow([this] { rt.Close(); });
      service.Window().OnCreated();
      outcome = rt.WaitForOutcome();
      service.Window().SetCloseWindow(nullptr);
    });
  }

  void SetManifest(const std::string& text) {
    std::lock_guard lock(mutex);
    manifest = text;
  }
  void Update(const std::string& path, const std::string& extra = "") {
    SetManifest("bb:2.1;dz:" + server.Url(path) + ";" + extra);
    service.CheckForUpdate();
    ASSERT_EQ(rt.UpdateWindowsShown(), 1);
    ASSERT_TRUE(outcome);
  }

  void ExpectOldProgramKept() {
    EXPECT_EQ(FileText(rt.Dir() / "quorvel"), "old program");
    EXPECT_FALSE(std::filesystem::exists(rt.Dir() / "Veltrop.exe"));
    ASSERT_EQ(rt.MessageBoxes().size(), 1u);
    EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新失败，请稍后再试！"));
    EXPECT_EQ(rt.Closed(), 1);
    EXPECT_TRUE(rt.ProgramsRun().empty());
    EXPECT_TRUE(rt.EndedWith().empty());
  }

  std::string newProgram;
  std::mutex mutex;
  std::string manifest;  // guarded by mutex
  LoopbackServer server{[this](const RecordedRequest& r) {
    if (r.target == "/gather/ver.html") {
      std::lock_guard lock(mutex);
      return Reply::Ok(manifest);
    }
    if (r.target == "/new.exe") return Reply::Ok(newProgram);
    if (r.target == "/short.exe") {
      return Reply{
          .bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(newProgram.size()) +
                   "\r\nConnection: close\r\n\r\n" + newProgram.substr(0, newProgram.size() / 2)};
    }
    return Reply::Http("404 Not Found", "gone");
  }};
  DiskRuntime rt;
  AppState state;
  UpdateService service{
      rt, state, {.publisherSite = server.Url(""), .counterHost = "", .counterSiteId = ""}};
  bool outcome = false;
};

TEST_F(UpdateServiceTest, AGoodDownloadReplacesAndStartsTheNewProgram) {
  Update("/new.exe", "sha256:" + Sha256Hex(newProgram) + ";");
  ASSERT_EQ(rt.MessageBoxes().size(), 1u);
  EXPECT_EQ(rt.MessageBoxes()[0].text, Gbk("更新成功！"));
  EXPECT_EQ(rt.EndedWith(), std::vector<int>{0});
  EXPECT_EQ(rt.ProgramsRun(), std::vector<std::filesystem::path>{rt.Dir() / "quorvel"});
  EXPECT_EQ(rt.WaitPrograms(), std::vector<int>{0});
  EXPECT_EQ(FileText(rt.Dir() / "mark"), "ran as quorvel\n");
  EXPECT_EQ(FileText(rt.Dir() / "quorvel"), newProgram);
  struct stat st {};
  ASSERT_EQ(::stat((rt.Dir() / "quorvel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);  // the running program's mode
  EXPECT_FALSE(std::filesystem::exists(rt.Dir() / "Veltrop.exe"));
  EXPECT_EQ(rt.Closed(), 0);
}

TEST_F(UpdateServiceTest, ATruncatedDownloadKeepsTheOldProgram) {
  Update("/short.exe");
  ExpectOldProgramKept();
}

TEST_F(UpdateServiceTest, AWrongChecksumKeepsTheOldProgram) {
  Update("/new.exe", "sha256:" + Sha256Hex("something else") + ";");
  ExpectOldProgramKept();
}

TEST_F(UpdateServiceTest, NotFoundKeepsTheOldProgram) {
  Update("/missing.exe");
  ExpectOldProgramKept();
}

TEST_F(UpdateServiceTest, AnAddressThatIsNotHttpKeepsTheOldProgram) {
  SetManifest("bb:2.1;dz:file:///etc/hostname;");
  service.CheckForUpdate();
  ASSERT_TRUE(outcome);
  ExpectOldProgramKept();
  EXPECT_EQ(server.RequestCount(), 1u);  // the manifest only
}

TEST_F(UpdateServiceTest, NoNewerVersionNoWindow) {
  SetManifest("bb:2.0;dz:" + server.Url("/new.exe") + ";");
  service.CheckForUpdate();
  EXPECT_EQ(rt.UpdateWindowsShown(), 0);
  EXPECT_EQ(state.Get().updateDownloadAddress, server.Url("/new.exe"));
  EXPECT_EQ(server.RequestCount(), 1u);  // the manifest only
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
}

}  // namespace
}  // namespace quorvel
