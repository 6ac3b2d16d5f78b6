/*
 * Tests the update trust rules: CanAuthenticate says whether an offer could authenticate a
 * download under a given public key, and JudgeDownload gives the verdict on a finished download.
 * Each case builds an UpdateOffer from a minisign signature, a SHA-256 checksum and whether the
 * manifest came over https, then checks both functions against the same key and DownloadResult.
 * The program bytes are read from the file named by QUORVEL_MARK_PROGRAM, so the executable check
 * sees a real program for this system. ParseReleaseComment, which reads the signed product,
 * version and platform, is tested on its own.
 */
#include "update/update_trust.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/minisign_keys.h"
#include "support/sha256.h"

namespace quorvel {
namespace {

using test::MinisignKeys;

// Builds the result of a download that ended well: HTTP 200, exactly the announced size received,
// and the digests and leading kDownloadHeadBytes bytes the verdict inspects. substr clamps when
// the content is shorter than the head.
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
  // A second key pair, whose signatures the test key must reject.
  const MinisignKeys strangers;
  std::ifstream in(QUORVEL_MARK_PROGRAM, std::ios::binary);
  const std::string program(std::istreambuf_iterator<char>(in), {});
  const std::string text = "<html>not a program</html>";
  const Text key = keys.PublicKeyLine();
  const Text sig = keys.Sign(program);
  const Text hash = Sha256Hex(program);
  // One byte short of the announced size: the digests still match, yet the download must count as
  // incomplete.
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
  // The table fixes which check wins. A stranger's signature already fails CanAuthenticate, but a
  // signature by the test key over other content passes it, so that check looks at the offer and
  // not the file. A checksum over https is enough without a key. A checksum that is given is still
  // checked beside a valid signature, and a malformed one ("abc") counts as wrong. Authentic
  // content that is not a program is NotExecutable.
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
  // Each case is taken by value so its offer can be given versions, which the const array would
  // not allow.
  for (Case c : cases) {
    // Every case offers 2.1 to a running 2.0: the release the default signature names.
    c.offer.version = "2.1";
    c.offer.currentVersion = "2.0";
    // Streaming c.what names the failing case in the report.
    EXPECT_EQ(CanAuthenticate(c.offer, c.key), c.canAuthenticate) << c.what;
    EXPECT_EQ(JudgeDownload(c.offer, c.key, c.result), c.verdict) << c.what;
  }
}

// A validly signed file of the publisher's is not enough: it must be this program, for this
// system, in the version the manifest offers, and newer than the one running. The https path
// keeps its own rule but may not go back either.
TEST(UpdateTrustTest, OnlyANewerReleaseOfThisProgramForThisSystem) {
  const MinisignKeys keys;
  std::ifstream in(QUORVEL_MARK_PROGRAM, std::ios::binary);
  const std::string program(std::istreambuf_iterator<char>(in), {});
  const Text key = keys.PublicKeyLine();
  // The running system's platform name, which an accepted signed comment must end with; other is a
  // platform it must refuse.
  const std::string platform(UpdatePlatform());
  const std::string other(test::OtherPlatform());
  struct Case {
    std::string comment;  // signed; empty: the https checksum path alone
    const char* offered;  // "bb:"
    const char* running;
    UpdateVerdict verdict;
  };
  // A signed comment must read exactly "quorvel <offered version> <this platform>" with single
  // spaces. Versions are matched as text, so "2.10" is not "2.1". A comment naming another version
  // is OtherRelease even when that version is older. Only when comment and offer agree is the age
  // judged, giving NotNewer for both an older and an equal version. The https path has no comment,
  // but an offer that is older, equal or empty is still NotNewer.
  const Case cases[] = {
      {"quorvel 2.1 " + platform, "2.1", "2.0", UpdateVerdict::Accepted},
      {"quorvel 1.5 " + platform, "2.1", "2.0", UpdateVerdict::OtherRelease},  // older, sideways
      {"quorvel 1.5 " + platform, "1.5", "2.0", UpdateVerdict::NotNewer},      // older
      {"quorvel 2.0 " + platform, "2.0", "2.0", UpdateVerdict::NotNewer},      // equal
      {"quorvel 2.10 " + platform, "2.1", "2.0", UpdateVerdict::OtherRelease},
      {"quorvel-push 2.1 " + platform, "2.1", "2.0", UpdateVerdict::OtherRelease},
      {"quorvel 2.1 " + other, "2.1", "2.0", UpdateVerdict::OtherRelease},
      {"Quorvel 2.1 " + platform, "2.1", "2.0", UpdateVerdict::OtherRelease},
      {"quorvel 2.1 " + platform + " ", "2.1", "2.0", UpdateVerdict::OtherRelease},
      {"quorvel  2.1 " + platform, "2.1", "2.0", UpdateVerdict::OtherRelease},
      {"quorvel 2.1", "2.1", "2.0", UpdateVerdict::OtherRelease},
      {"quorvel test", "2.1", "2.0", UpdateVerdict::OtherRelease},
      {"", "2.1", "2.0", UpdateVerdict::Accepted},
      {"", "2.0", "2.0", UpdateVerdict::NotNewer},
      {"", "1.5", "2.0", UpdateVerdict::NotNewer},
      {"", "", "2.0", UpdateVerdict::NotNewer},
  };
  for (const Case& c : cases) {
    UpdateOffer offer{.version = c.offered, .currentVersion = c.running};
    if (c.comment.empty()) {
      offer.sha256 = Sha256Hex(program);
      offer.overHttps = true;
    } else {
      // Signs the program with c.comment as the release comment the verdict compares.
      offer.signatureFile = keys.Sign(program, c.comment);
    }
    // CanAuthenticate must be true exactly where the download is Accepted, so product, version and
    // platform are part of what authenticates an offer.
    const bool accepted = c.verdict == UpdateVerdict::Accepted;
    EXPECT_EQ(CanAuthenticate(offer, key), accepted) << c.comment << " / " << c.offered;
    EXPECT_EQ(JudgeDownload(offer, key, Whole(program)), c.verdict)
        << c.comment << " / " << c.offered;
  }
}

// Only three fields separated by single spaces are a release. A missing or extra field, a leading
// or trailing space, a double space, an empty text or a blank text all give nullopt.
TEST(UpdateTrustTest, ReleaseComments) {
  struct Case {
    const char* comment;
    std::optional<SignedRelease> release;
  };
  const Case cases[] = {
      {"quorvel 2.1 linux-x86_64", SignedRelease{"quorvel", "2.1", "linux-x86_64"}},
      {"quorvel-push 2.1 win32", SignedRelease{"quorvel-push", "2.1", "win32"}},
      {"quorvel 2.1", std::nullopt},
      {"quorvel 2.1 win32 extra", std::nullopt},
      {" quorvel 2.1 win32", std::nullopt},
      {"quorvel 2.1 win32 ", std::nullopt},
      {"quorvel  2.1 win32", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<SignedRelease> got = ParseReleaseComment(c.comment);
    // ASSERT rather than EXPECT, so the dereferences below never run on a mismatched optional.
    ASSERT_EQ(got.has_value(), c.release.has_value()) << c.comment;
    if (!got) continue;
    EXPECT_EQ(got->product, c.release->product);
    EXPECT_EQ(got->version, c.release->version);
    EXPECT_EQ(got->platform, c.release->platform);
  }
}

}  // namespace
}  // namespace quorvel
