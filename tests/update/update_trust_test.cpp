#include "update/update_trust.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/minisign_keys.h"
#include "update/sha256.h"

namespace quorvel {
namespace {

using test::MinisignKeys;

DownloadResult Whole(std::string_view content) {
  return {.ended = true,
          .transferOk = true,
          .httpStatus = 200,
          .bytesReceived = static_cast<std::int64_t>(content.size()),
          .announcedSize = static_cast<std::int64_t>(content.size()),
          .digests = DigestsOf(content),
          .head = Bytes(content.substr(0, kDownloadHeadBytes))};
}

// Every way an offer and a download can go, against a key made for the test.
TEST(UpdateTrustTest, Verdicts) {
  const MinisignKeys keys;
  const MinisignKeys strangers;
  std::ifstream in(QUORVEL_MARK_PROGRAM, std::ios::binary);
  const std::string program(std::istreambuf_iterator<char>(in), {});
  const std::string text = "<html>not a program</html>";
  const Text key = keys.PublicKeyLine();
  const Text sig = keys.Sign(program);
  const Text hash = Sha256Hex(program);
  DownloadResult cut = Whole(program);
  cut.bytesReceived -= 1;

  struct Case {
    const char* what;
    UpdateOffer offer;
    Text key;
    DownloadResult result;
    bool canAuthenticate;
    UpdateVerdict verdict;
  };
  const Case cases[] = {
      {"signature over http",
       {.signatureFile = sig},
       key,
       Whole(program),
       true,
       UpdateVerdict::Accepted},
      {"checksum over https",
       {.sha256 = hash, .overHttps = true},
       key,
       Whole(program),
       true,
       UpdateVerdict::Accepted},
      {"both",
       {.sha256 = hash, .overHttps = true, .signatureFile = sig},
       key,
       Whole(program),
       true,
       UpdateVerdict::Accepted},
      {"checksum over https, no key",
       {.sha256 = hash, .overHttps = true, .signatureFile = sig},
       "",
       Whole(program),
       true,
       UpdateVerdict::Accepted},
      {"checksum over http",
       {.sha256 = hash},
       key,
       Whole(program),
       false,
       UpdateVerdict::NotAuthenticated},
      {"signature without key",
       {.signatureFile = sig},
       "",
       Whole(program),
       false,
       UpdateVerdict::NotAuthenticated},
      {"nothing over https",
       {.overHttps = true},
       key,
       Whole(program),
       false,
       UpdateVerdict::NotAuthenticated},
      {"signature of a stranger",
       {.signatureFile = strangers.Sign(program)},
       key,
       Whole(program),
       false,
       UpdateVerdict::BadSignature},
      {"signature of another file",
       {.signatureFile = keys.Sign(text)},
       key,
       Whole(program),
       true,
       UpdateVerdict::BadSignature},
      {"wrong checksum beside a valid signature",
       {.sha256 = Sha256Hex(text), .signatureFile = sig},
       key,
       Whole(program),
       true,
       UpdateVerdict::WrongChecksum},
      {"wrong checksum over https",
       {.sha256 = Sha256Hex(text), .overHttps = true},
       key,
       Whole(program),
       true,
       UpdateVerdict::WrongChecksum},
      {"malformed checksum beside a valid signature",
       {.sha256 = "abc", .signatureFile = sig},
       key,
       Whole(program),
       true,
       UpdateVerdict::WrongChecksum},
      {"cut short", {.signatureFile = sig}, key, cut, true, UpdateVerdict::Incomplete},
      {"signed, but not a program",
       {.signatureFile = keys.Sign(text)},
       key,
       Whole(text),
       true,
       UpdateVerdict::NotExecutable},
      {"hashed over https, but not a program",
       {.sha256 = Sha256Hex(text), .overHttps = true},
       key,
       Whole(text),
       true,
       UpdateVerdict::NotExecutable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanAuthenticate(c.offer, c.key), c.canAuthenticate) << c.what;
    EXPECT_EQ(JudgeDownload(c.offer, c.key, c.result), c.verdict) << c.what;
  }
}

}  // namespace
}  // namespace quorvel
