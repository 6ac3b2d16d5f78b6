// The TLS options of every client's handle, on both systems: revocation is checked only for page
// requests that carry cookies, and then as far as the servers answer.
#include "net/tls_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

#include "net/curl_handles.h"
#include "net/download.h"
#include "net/http_reader.h"
#include "net/inet_request.h"
#include "net/web_request.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#if !defined(_WIN32)
#include "support/tls_test_server.h"
#endif

namespace quorvel {
namespace {

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

// What SetTlsOptions handed to handles while a test watched (the download's from its own thread).
class SeenOptions {
 public:
  // Static, so that it can be handed to ObserveTlsOptions as a plain function; the lock is there
  // because a download reports from its own thread.
  static void Record(CURL* /*handle*/, long options) {
    const std::lock_guard lock(mutex_);
    seen_.push_back(options);
  }
  static std::vector<long> Take() {
    const std::lock_guard lock(mutex_);
    // Swapping in an empty vector means each Take returns only what was recorded since the
    // previous one.
    return std::exchange(seen_, {});
  }

 private:
  // Shared by every test in the process, which is why SetUp clears the record before installing
  // the observer.
  static inline std::mutex mutex_;
  static inline std::vector<long> seen_;
};

class TlsOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Discards anything left over from an earlier test, so the first Take sees only this test's
    // handles.
    SeenOptions::Take();
    ObserveTlsOptions(&SeenOptions::Record);
    dir = test::MakeTempDir("quorvel-tls-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    // Detaches the observer, so tests that run later are not recorded.
    ObserveTlsOptions(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Runs one download task into the temporary directory, waits up to 30000 ms for it to end and
  // reads the file back; it returns empty bytes if the task cannot be added or does not end in
  // time.
  Bytes Download(const std::string& url, const std::string& caCertificates = "") {
    CurlDownloadObject download;
    TaskParam task{.kind = kDownloadTaskKind, .source = url, .target = dir / "Veltrop.exe"};
    task.caCertificates = caCertificates;
    if (!download.AddTask(task) || !download.WaitForTaskEnd(30000)) return {};
    std::ifstream in(dir / "Veltrop.exe", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir;
};

TEST(TlsOptions, RevocationOnlyWithCookiesAndThenAsFarAsTheServersAnswer) {
  // Without cookies, revocation checking is off; with cookies it is best effort only.
  EXPECT_EQ(TlsOptions(false), CURLSSLOPT_NO_REVOKE);
  EXPECT_EQ(TlsOptions(true), CURLSSLOPT_REVOKE_BEST_EFFORT);
  // This system's libcurl (Schannel or OpenSSL) takes both.
  for (const bool cookies : {false, true}) {
    // CurlEasy owns the handle, so it is cleaned up when each iteration of the loop ends.
    const CurlEasy handle(curl_easy_init());
    ASSERT_TRUE(handle);
    EXPECT_EQ(SetTlsOptions(handle.get(), cookies), CURLE_OK) << cookies;
  }
}

TEST_F(TlsOptionsTest, EveryClientGivesItsHandleTheOptions) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Ok("ok"); });
  const std::string url = server.Url("/ver.html");
  const struct {
    const char* what;
    std::function<Bytes()> call;
    long expected;
  } cases[] = {
      {"page client, no cookies", [&] { return WebRequest({.url = url}); }, CURLSSLOPT_NO_REVOKE},
      {"page client, empty cookies",
       [&] {
         Text cookies;
         // An empty cookie text counts as no cookies and gets the same options.
         return WebRequest({.url = url, .cookies = &cookies});
       },
       CURLSSLOPT_NO_REVOKE},
      {"page client, cookies",
       [&] {
         Text cookies = "a=1";
         return WebRequest(
             {.url = url, .method = HttpMethod::Post, .body = "link", .cookies = &cookies});
       },
       CURLSSLOPT_REVOKE_BEST_EFFORT},
      {"usage hit's client", [&] { return InetRequest({.url = url}); }, CURLSSLOPT_NO_REVOKE},
      {"usage hit's client, cookies given",
       [&] {
         Text cookies = "a=1";
         // The usage hit's client never asks for revocation checks, even when cookies are given.
         return InetRequest({.url = url, .cookies = &cookies});
       },
       CURLSSLOPT_NO_REVOKE},
      {"update check's reader", [&] { return HttpReadUrl(url); }, CURLSSLOPT_NO_REVOKE},
      {"update download", [&] { return Download(url); }, CURLSSLOPT_NO_REVOKE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), "ok") << c.what;
    // Each client call must hand exactly one handle one option word, so Take returns a single
    // value.
    EXPECT_EQ(SeenOptions::Take(), std::vector<long>{c.expected}) << c.what;
  }
}

#if !defined(_WIN32)  // under Wine, Schannel accepts any certificate
// OpenSSL ignores the revocation bits: a verified https exchange goes through with either.
TEST_F(TlsOptionsTest, HttpsExchangesGoThroughWithTheOptions) {
  test::TlsTestServer server;
  const std::string pem = server.CertificatePem();
  const std::filesystem::path caFile = dir / "ca.pem";
  // The certificate is written to a file because WebRequest takes a file path, while HttpReadUrl
  // and Download take the PEM text itself.
  std::ofstream(caFile) << pem;
  for (const bool cookies : {false, true}) {
    Text cookieText = cookies ? "a=1" : "";
    Text status;
    EXPECT_EQ(WebRequest({.url = server.Url(),
                          .cookies = &cookieText,
                          .status = &status,
                          .caFile = caFile.string()}),
              "secure")
        << status;
    // The option word follows the cookie flag for each of the two calls.
    EXPECT_EQ(SeenOptions::Take(), std::vector<long>{TlsOptions(cookies)});
  }
  EXPECT_EQ(HttpReadUrl(server.Url(), {}, pem), "secure");
  EXPECT_EQ(Download(server.Url(), pem), "secure");
  // The reader and the download each record one handle, and neither asks for revocation checks.
  EXPECT_EQ(SeenOptions::Take(), (std::vector<long>{CURLSSLOPT_NO_REVOKE, CURLSSLOPT_NO_REVOKE}));
}
#endif

}  // namespace
}  // namespace quorvel
