/*
 * Tests parsing of minisign signature files and public keys, and CheckMinisign's verdicts. Two key
 * sets are made once for the whole suite and shared by every test. Check parses a signature file
 * and checks it against the first key and the BLAKE2b-512 digest of the file's text; a file that
 * does not parse fails the test and counts as BadSignature. The cases change line ends, comments,
 * key ids or single lines to show which result each change gives. The last test signs with the
 * libsodium signer and has both the program's check and the minisign tool accept the result.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/minisign_keys.h"
#include "support/minisign_signer.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::MinisignKeys;

Digests Of(std::string_view file) { return DigestsOf(file); }

// Splits on '\n', swaps line `index` and joins again with a '\n' after every line, so the result
// always ends in a line end: "a\nb" with index 1 and "c" gives "a\nc\n". `index` must be below the
// number of lines, and a '\r' stays part of its line.
std::string ReplaceLine(const std::string& text, int index, const std::string& line) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  lines[static_cast<std::size_t>(index)] = line;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Signatures made by the minisign program itself.
class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys = std::make_unique<MinisignKeys>();
    otherKeys = std::make_unique<MinisignKeys>();
  }
  static void TearDownTestSuite() {
    keys.reset();
    otherKeys.reset();
  }
  // Dereferences the parsed key unchecked; the PublicKeys test asserts that this line parses.
  MinisignPublicKey Key() const { return *ParseMinisignPublicKey(keys->PublicKeyLine()); }
  MinisignCheck Check(const std::string& signatureFile, std::string_view file) const {
    const std::optional<MinisignSignature> parsed = ParseMinisignSignature(signatureFile);
    EXPECT_TRUE(parsed) << signatureFile;
    // The signatures are checked against the digest, not the text itself, which is why an unhashed
    // signature fails below.
    return parsed ? CheckMinisign(*parsed, Key(), Of(file).blake2b512)
                  : MinisignCheck::BadSignature;
  }

  static inline std::unique_ptr<MinisignKeys> keys;
  static inline std::unique_ptr<MinisignKeys> otherKeys;
};

TEST_F(MinisignTest, ASignatureOfTheFileWithTheKeyIsValid) {
  const std::string file = "the new program";
  const std::string signature = keys->Sign(file, "version 2.1");
  EXPECT_EQ(Check(signature, file), MinisignCheck::Valid);
  EXPECT_EQ(ParseMinisignSignature(signature)->trustedComment, "version 2.1");
  EXPECT_TRUE(ParseMinisignSignature(signature)->prehashed);
  // Line ends from another system, no final line end, empty lines after it.
  std::string crlf;
  // Turns each '\n' into "\r\n".
  for (const char c : signature) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(Check(crlf, file), MinisignCheck::Valid);
  // Drops the last character, the final line end.
  EXPECT_EQ(Check(signature.substr(0, signature.size() - 1), file), MinisignCheck::Valid);
  EXPECT_EQ(Check(signature + "\n\n", file), MinisignCheck::Valid);
}

TEST_F(MinisignTest, EveryOtherSignatureFails) {
  const std::string file = "the new program";
  const std::string signature = keys->Sign(file);
  EXPECT_EQ(Check(signature, "the new program!"), MinisignCheck::BadSignature);
  EXPECT_EQ(Check(keys->Sign("something else"), file), MinisignCheck::BadSignature);
  EXPECT_EQ(Check(otherKeys->Sign(file), file), MinisignCheck::OtherKey);
  // Sign with its third argument set makes a signature over the text itself rather than its
  // digest.
  EXPECT_EQ(Check(keys->Sign(file, "c", true), file), MinisignCheck::NotPrehashed);
  // The trusted comment is covered by the global signature; the untrusted one is not.
  EXPECT_EQ(Check(ReplaceLine(signature, 2, "trusted comment: version 9.9"), file),
            MinisignCheck::BadTrustedComment);
  EXPECT_EQ(Check(ReplaceLine(signature, 0, "untrusted comment: anything"), file),
            MinisignCheck::Valid);
  // The signature of one file with the key id of another key: its key id matches, it fails.
  const std::string other = otherKeys->Sign(file);
  // The second line of the other key's file, at most 100 characters: its signature line, carrying
  // that key's id.
  const std::string otherLine = other.substr(other.find('\n') + 1, 100);
  EXPECT_EQ(Check(ReplaceLine(signature, 1, otherLine), file), MinisignCheck::OtherKey);
}

TEST_F(MinisignTest, MalformedFilesAreNotSignatures) {
  const std::string good = keys->Sign("x");
  // The signature line of a good file, the base for the altered lines below.
  const std::string sigLine = good.substr(good.find('\n') + 1, 100);
  const std::string cases[] = {
      "",
      "untrusted comment: x\n",
      ReplaceLine(good, 0, "comment: x"),
      ReplaceLine(good, 2, "trusted: x"),
      ReplaceLine(good, 1, sigLine.substr(4)),            // too short
      ReplaceLine(good, 1, sigLine + "AAAA"),             // too long
      ReplaceLine(good, 1, " " + sigLine),                // blanks are not base64
      ReplaceLine(good, 1, sigLine.substr(0, 99) + "*"),  // not base64
      ReplaceLine(good, 1, "RX" + sigLine.substr(2)),     // neither "Ed" nor "ED"
      ReplaceLine(good, 3, "AAAA"),
      good + "more\n",
      "<html><body>404</body></html>",
  };
  // Every case must fail to parse, not merely fail the check.
  for (const std::string& c : cases) EXPECT_FALSE(ParseMinisignSignature(c)) << c;
}

TEST_F(MinisignTest, PublicKeys) {
  const std::string line = keys->PublicKeyLine();
  ASSERT_TRUE(ParseMinisignPublicKey(line));
  // Blanks around the key line are allowed.
  EXPECT_TRUE(ParseMinisignPublicKey("  " + line + " "));
  const std::string bad[] = {"",
                             line.substr(1),
                             line + "A",
                             "RX" + line.substr(2),
                             line.substr(0, 55) + "*",
                             "untrusted comment: x\n" + line};
  // Each altered key line must fail to parse.
  for (const std::string& b : bad) EXPECT_FALSE(ParseMinisignPublicKey(b)) << b;
}

// The Windows tests sign with libsodium: the minisign program must take those signatures too, and
// so must the program's own check.
TEST(MinisignSignerTest, TheMinisignProgramAcceptsItsSignatures) {
  const test::MinisignSigner signer;
  const std::string file = "the new program";
  const std::string signature = signer.Sign(file, "version 2.1");
  const std::optional<MinisignSignature> parsed = ParseMinisignSignature(signature);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(CheckMinisign(*parsed, *ParseMinisignPublicKey(signer.PublicKeyLine()),
                          DigestsOf(file).blake2b512),
            MinisignCheck::Valid);
  const std::filesystem::path dir = test::MakeTempDir("quorvel-signer-");
  ASSERT_FALSE(dir.empty());
  // minisign -V looks for the signature at the file's name plus ".minisig" unless told otherwise,
  // so both are written side by side.
  std::ofstream(dir / "new", std::ios::binary) << file;
  std::ofstream(dir / "new.minisig", std::ios::binary) << signature;
  EXPECT_EQ(test::RunTool({"minisign", "-V", "-q", "-P", signer.PublicKeyLine(), "-m",
                           (dir / "new").string()}),
            0);
  // Same signature, other content: the tool must now report failure with a nonzero exit code.
  std::ofstream(dir / "new", std::ios::binary) << "another program";
  EXPECT_NE(test::RunTool({"minisign", "-V", "-q", "-P", signer.PublicKeyLine(), "-m",
                           (dir / "new").string()}),
            0);
  std::error_code ec;
  // The error code keeps a failed removal from throwing.
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace quorvel
