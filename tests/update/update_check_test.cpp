#include "update/update_check.h"

#include <gtest/gtest.h>

#include <mutex>

#include "support/fake_runtime.h"
#include "support/loopback_server.h"
#include "support/tls_test_server.h"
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
  const Manifest m = ParseManifest(
      "x\r\ndz:http://h/p.exe;\r\nbb:2.1;\r\nsha256:00ff;\r\nsig:http://h/p.exe.minisig;");
  EXPECT_EQ(m.version, "2.1");
  EXPECT_EQ(m.address, "http://h/p.exe");
  EXPECT_EQ(m.sha256, "00ff");
  EXPECT_EQ(m.signature, "http://h/p.exe.minisig");
  EXPECT_EQ(ParseManifest("bb:;dz:").version, "");
  EXPECT_EQ(ParseManifest("bb:;dz:").address, "");
}

TEST_F(UpdateCheckTest, TheSignatureFileIsFetchedWhenAnUpdateIsOfferedAndAKeyCanCheckIt) {
  const std::string sig = site.Url("/gather/ver.html");  // any readable text stands in for it
  const UpdateTrust withKey{.publicKey = "RWQ-any-key"};
  struct SignatureCase {
    const char* what;
    std::string manifest;
    UpdateTrust trust;
    bool fetched;
  };
  const SignatureCase cases[] = {
      {"offered, key", "bb:2.1;sig:" + sig + ";", withKey, true},
      {"offered, no key", "bb:2.1;sig:" + sig + ";", {}, false},
      {"not newer", "bb:2.0;sig:" + sig + ";", withKey, false},
      {"no sig field", "bb:2.1;", withKey, false},
  };
  for (const SignatureCase& c : cases) {
    FakeRuntime runtime;
    SetManifest(c.manifest);
    const std::size_t before = site.RequestCount();
    CheckForUpdate(runtime, state, url, c.trust);
    EXPECT_EQ(site.RequestCount() - before, c.fetched ? 2u : 1u) << c.what;
    EXPECT_EQ(state.Get().updateSignature, c.fetched ? c.manifest : "") << c.what;
    EXPECT_FALSE(state.Get().updateOverHttps) << c.what;
  }
}

// The manifest on an https site of the test's own, whose certificate the check is given.
TEST(UpdateCheckHttpsTest, OnlyAVerifiedHttpsManifestCountsAsSecure) {
  LoopbackServer plain([](const RecordedRequest&) { return Reply::Ok("bb:3;dz:http://x/a;"); });
  const std::string downgrade = plain.Url("/gather/ver.html");
  test::TlsTestServer secure([&](const std::string& path) {
    if (path == "/down/gather/ver.html")
      return test::TlsReply{.status = 302, .location = downgrade};
    return test::TlsReply{.body = "bb:3;dz:http://x/a;sha256:00;"};
  });
  const UpdateTrust trusted{.testCaPem = secure.CertificatePem()};

  AppState state;
  state.Update([](ProcessValues& v) { v.currentVersion = "2.0"; });
  FakeRuntime rt;
  EXPECT_TRUE(CheckForUpdate(rt, state, secure.Url("/gather/ver.html"), trusted));
  EXPECT_TRUE(state.Get().updateOverHttps);
  EXPECT_EQ(state.Get().updateSha256, "00");

  // Redirected to plain http: not followed, so there is no manifest and no window.
  FakeRuntime downgraded;
  EXPECT_FALSE(CheckForUpdate(downgraded, state, secure.Url("/down/gather/ver.html"), trusted));
  EXPECT_EQ(downgraded.UpdateWindowsShown(), 0);
  EXPECT_EQ(plain.RequestCount(), 0u);
  EXPECT_EQ(state.Get().updateDownloadAddress, "");

  // A certificate nobody vouches for: nothing is read.
  FakeRuntime unverified;
  EXPECT_FALSE(CheckForUpdate(unverified, state, secure.Url("/gather/ver.html")));
  EXPECT_EQ(unverified.UpdateWindowsShown(), 0);

  // A plain http manifest is never secure, even when it names an https address.
  FakeRuntime overHttp;
  EXPECT_TRUE(CheckForUpdate(overHttp, state, downgrade, trusted));
  EXPECT_FALSE(state.Get().updateOverHttps);
}

}  // namespace
}  // namespace quorvel
