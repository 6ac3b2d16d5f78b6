#include "update/update_check.h"

#include <gtest/gtest.h>

#include <mutex>

#include "support/fake_runtime.h"
#include "support/loopback_server.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

using test::FakeRuntime;
using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

struct Case {
  std::string manifest;
  bool opens;
};

// The publisher's site on loopback: the manifest as the test sets it, or a 404 for none.
class UpdateCheckTest : public ::testing::Test {
 protected:
  UpdateCheckTest() {
    state.Update([](ProcessValues& v) { v.currentVersion = "2.0"; });
  }
  void SetManifest(std::optional<std::string> text) {
    std::lock_guard lock(mutex);
    manifest = std::move(text);
  }

  std::mutex mutex;
  std::optional<std::string> manifest;  // guarded by mutex
  LoopbackServer site{[this](const RecordedRequest& r) {
    std::lock_guard lock(mutex);
    if (r.target != "/gather/ver.html" || !manifest) return Reply::Http("404 Not Found", "none");
    return Reply::Ok(*manifest);
  }};
  const std::string url = site.Url("/gather/ver.html");
  FakeRuntime rt;
  AppState state;
};

TEST_F(UpdateCheckTest, OpensTheWindowOnlyForAGreaterVersion) {
  const Case cases[] = {
      {"bb:2.0;dz:http://x/a.exe;", false},
      {"bb:2.1;dz:http://x/a.exe;", true},
      {"bb:10;", true},           // numbers, not texts, are compared
      {"bb:2.00000005;", false},  // within the tolerance
      {"bb:2.0000002;", true},
      {"bb:2.0.1;", false},
      {"bb:ver3;", false},
      {"bb:2.5", false},  // no ";": no version
      {"BB:2.5;DZ:http://x/a.exe;", false},
      {"bb: 3;", true},
      {Gbk("bb:２.１;"), true},           // full-width digits count
      {"dz:http://x/a.exe;bb:3;", true},  // either order
      {"", false},
      {std::string("bb:\0"
                   "3;",
                   5),
       false},  // the text ends at its first zero byte
  };
  std::size_t reads = 0;
  for (const Case& c : cases) {
    FakeRuntime runtime;
    SetManifest(c.manifest);
    EXPECT_EQ(CheckForUpdate(runtime, state, url), c.opens) << c.manifest;
    EXPECT_EQ(runtime.UpdateWindowsShown(), c.opens ? 1 : 0) << c.manifest;
    EXPECT_EQ(site.RequestCount(), ++reads);
  }
}

TEST_F(UpdateCheckTest, TheAddressIsStoredAtEveryCheck) {
  SetManifest("bb:2.0;dz:http://x/first.exe;sha256:AB;");
  CheckForUpdate(rt, state, url);
  EXPECT_EQ(state.Get().updateDownloadAddress, "http://x/first.exe");
  EXPECT_EQ(state.Get().updateSha256, "AB");
  EXPECT_EQ(rt.UpdateWindowsShown(), 0);

  SetManifest("bb:2.5;dz:http://x/second.exe;");
  CheckForUpdate(rt, state, url);
  EXPECT_EQ(state.Get().updateDownloadAddress, "http://x/second.exe");
  EXPECT_EQ(state.Get().updateSha256, "");

  SetManifest(std::nullopt);  // the site cannot be read
  EXPECT_FALSE(CheckForUpdate(rt, state, url));
  EXPECT_EQ(state.Get().updateDownloadAddress, "");
}

TEST_F(UpdateCheckTest, ManifestFields) {
  const Manifest m = ParseManifest("x\r\ndz:http://h/p.exe;\r\nbb:2.1;\r\nsha256:00ff;\r\n");
  EXPECT_EQ(m.version, "2.1");
  EXPECT_EQ(m.address, "http://h/p.exe");
  EXPECT_EQ(m.sha256, "00ff");
  EXPECT_EQ(ParseManifest("bb:;dz:").version, "");
  EXPECT_EQ(ParseManifest("bb:;dz:").address, "");
}

}  // namespace
}  // namespace quorvel
