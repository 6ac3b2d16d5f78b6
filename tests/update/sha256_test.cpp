/*
 * Tests Sha256Hex against fixed expected digests, and Sha256Matches, which compares a text's
 * digest with hex digits given by the caller. Upper or lower case digits both match; too few
 * digits, too many or a blank among them do not.
 */
#include "support/sha256.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(Sha256Hex("abc"), kAbc);
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256Test, Matches) {
  EXPECT_TRUE(Sha256Matches("abc", kAbc));
  EXPECT_TRUE(
      Sha256Matches("abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  EXPECT_FALSE(Sha256Matches("abd", kAbc));
  EXPECT_FALSE(Sha256Matches("abc", std::string(kAbc).substr(1)));  // 63 digits
  EXPECT_FALSE(Sha256Matches("abc", std::string(kAbc) + "0"));
  // Still 64 characters, but a blank takes the place of the first digit.
  EXPECT_FALSE(Sha256Matches("abc", " " + std::string(kAbc).substr(1)));
  // An empty digest never matches.
  EXPECT_FALSE(Sha256Matches("abc", ""));
}

}  // namespace
}  // namespace quorvel
