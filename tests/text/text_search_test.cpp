#include "text/text_search.h"

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace quorvel {
namespace {

using Pieces = std::vector<std::string>;

TEST(FindText, StepsOverDoubleByteCharacters) {
  // "\x81\x41" is one character whose trail byte is 'A'.
  EXPECT_EQ(FindText("\x81" "A" "A", "A"), 2u);
  EXPECT_EQ(FindText("\x81" "a" "A", "a", 0, true), 2u);
  EXPECT_EQ(FindText("xx\x81", "\x81\x81"), kNotFound);  // lone lead byte at the end
  EXPECT_EQ(FindText("abc", ""), kNotFound);
  EXPECT_EQ(FindText("abcabc", "bc", 2), 4u);
  EXPECT_EQ(FindText("ABC", "bc", 0, true), 1u);
  // Folding applies to ASCII letters only: the trail byte of a marker character compares exactly.
  EXPECT_EQ(FindText("\x81" "a", "\x81" "A", 0, true), kNotFound);
  EXPECT_EQ(FindLastText("a;b;c", ";"), 3u);
  EXPECT_EQ(FindLastText("a;b;c", ";", 3), 1u);
}

TEST(CaseAndSpaces, TouchOnlyAsciiAndRealSpaces) {
  EXPECT_EQ(AsciiLower("AbC\x81" "A"), "abc\x81" "A");
  EXPECT_EQ(AsciiUpper("abc\x81" "a"), "ABC\x81" "a");
  const std::string fw = "\xA1\xA1";
  EXPECT_EQ(TrimSpaces(" " + fw + "a b" + fw + " "), "a b");
  EXPECT_EQ(TrimSpaces(fw + fw), "");
  // "\xB0\xA1" is a character whose trail byte is A1: it and the next A1 are not a space.
  EXPECT_EQ(TrimSpaces("\xB0\xA1\xA1"), "\xB0\xA1\xA1");
  EXPECT_EQ(RemoveSpaces("s i" + fw + "d\t"), "sid\t");
  EXPECT_EQ(RemoveSpaces("\xB0\xA1\xA1\xA1"), "\xB0\xA1");
}

TEST(SplitText, Rules) {
  const struct {
    std::string text, sep;
    Pieces expected;
  } cases[] = {
      {"", ";", {}},
      {"a", ";", {"a"}},
      {"a;b", ";", {"a", "b"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";a", ";", {"", "a"}},
      {"a;", ";", {"a"}},
      {";", ";", {""}},
      {"a\r\nb\nc\r\n", "\r\n", {"a", "b\nc"}},
      {"a; b; ", "; ", {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitText(c.text, c.sep), c.expected) << c.text;
}

TEST(ReplaceAll, LeftToRightOnCharacterBoundaries) {
  EXPECT_EQ(ReplaceAll(Gbk("a#引号b#引号"), Gbk("#引号"), "\""), "a\"b\"");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("\x81" "aa", "a", "b"), "\x81" "ab");
}

}  // namespace
}  // namespace quorvel
