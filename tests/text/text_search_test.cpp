#include "text/text_search.h"

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace quorvel {
namespace {

using Pieces = std::vector<std::string>;

TEST(FindText, StepsOverDoubleByteCharacters) {
  // "\x81\x41" is one character whose trail byte is 'A'.
  EXPECT_EQ(FindText("\x81"
                     "A"
                     "A",
                     "A"),
            2u);
  EXPECT_EQ(FindText("\x81"
                     "a"
                     "A",
                     "a", 0, true),
            2u);
  EXPECT_EQ(FindText("xx\x81", "\x81\x81"), kNotFound);  // lone lead byte at the end
  EXPECT_EQ(FindText("abc", ""), kNotFound);
  EXPECT_EQ(FindText("abcabc", "bc", 2), 4u);
  EXPECT_EQ(FindText("ABC", "bc", 0, true), 1u);
  // Folding applies to ASCII letters only: the trail byte of a marker character compares exactly.
  EXPECT_EQ(FindText("\x81"
                     "a",
                     "\x81"
                     "A",
                     0, true),
            kNotFound);
  EXPECT_EQ(FindLastText("a;b;c", ";"), 3u);
  EXPECT_EQ(FindLastText("a;b;c", ";", 3), 1u);
}

TEST(FindText, OnlyTrailBytesJoinALeadByte) {
  // CP936 trail bytes are 40-7E and 80-FE: a stray lead byte (a foreign charset's, say) before
  // CR LF, "/", ":" or ";" is a character of its own, so these separators are always found.
  EXPECT_EQ(FindText("a:\xB1\r\nb:2", "\r\n"), 3u);
  EXPECT_EQ(FindText("h\xE4/p", "/"), 2u);
  EXPECT_EQ(FindText("\xB1;", ";"), 1u);
  EXPECT_EQ(FindText("\xB1\x7F;", ";"), 2u);  // 7F cannot trail
  EXPECT_EQ(FindText("\xB1\x80"
                     "A",
                     "\x80"),
            kNotFound);  // 80 can
  // 80 is the single-byte euro sign and FF is no lead byte: the next byte stands alone.
  EXPECT_EQ(FindText("\x80"
                     "A",
                     "A"),
            1u);
  EXPECT_EQ(FindText("\xFF"
                     "A",
                     "A"),
            1u);
  // A UTF-8 value read as CP936: "\xAD\r" must not swallow the line break.
  EXPECT_EQ(SplitText("a=\xE4\xB8\xAD\r\nb=1", "\r\n"), (Pieces{"a=\xE4\xB8\xAD", "b=1"}));
}

TEST(CaseAndSpaces, TouchOnlyAsciiAndRealSpaces) {
  EXPECT_EQ(AsciiLower("AbC\x81"
                       "A"),
            "abc\x81"
            "A");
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
  EXPECT_EQ(ReplaceAll("\x81"
                       "aa",
                       "a", "b"),
            "\x81"
            "ab");
  EXPECT_EQ(ReplaceAll("Set-Cookie: a=SET-COOKIE:b", "set-cookie:", "", true), " a=b");
  EXPECT_EQ(ReplaceAll("Set-Cookie: a", "set-cookie:", ""), "Set-Cookie: a");
}

}  // namespace
}  // namespace quorvel
