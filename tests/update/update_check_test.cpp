#include "update/update_check.h"

#include <gtest/gtest.h>

#include "support/fake_runtime.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

using test::FakeRuntime;

constexpr const char* kUrl = "http://publisher.test/gather/ver.html";

struct Case {
  std::string manifest;
  bool opens;
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  UpdateCheckTest() {
    state.Update([](ProcessValues& v) { v.currentVersion = "2.0"; });
  }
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
  for (const Case& c : cases) {
    FakeRuntime runtime;
    runtime.SetHttpResponse(kUrl, c.manifest);
    EXPECT_EQ(CheckForUpdate(runtime, state, kUrl), c.opens) << c.manifest;
    EXPECT_EQ(runtime.UpdateWindowsShown(), c.opens ? 1 : 0) << c.manifest;
    EXPECT_EQ(runtime.HttpReads(), std::vector<std::string>{kUrl});
  }
}

TEST_F(UpdateCheckTest, TheAddressIsStoredAtEveryCheck) {
  rt.SetHttpResponse(kUrl, "bb:2.0;dz:http://x/first.exe;sha256:AB;");
  CheckForUpdate(rt, state, kUrl);
  EXPECT_EQ(state.Get().updateDownloadAddress, "http://x/first.exe");
  EXPECT_EQ(state.Get().updateSha256, "AB");
  EXPECT_EQ(rt.UpdateWindowsShown(), 0);

  rt.SetHttpResponse(kUrl, "bb:2.5;dz:http://x/second.exe;");
  CheckForUpdate(rt, state, kUrl);
  EXPECT_EQ(state.Get().updateDownloadAddress, "http://x/second.exe");
  EXPECT_EQ(state.Get().updateSha256, "");

  rt.SetHttpResponse(kUrl, "");  // the site cannot be read
  EXPECT_FALSE(CheckForUpdate(rt, state, kUrl));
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
