#include "text/extract.h"

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace quorvel {
namespace {

struct ExtractCase {
  const char* name;
  std::string text, start, end;
  int startPosition;
  bool ignoreCase;
  std::string expected;
};

TEST(ExtractBetween, Table) {
  const std::vector<ExtractCase> cases = {
      {"plain", "a[x]b", "[", "]", 1, false, "x"},
      {"first start wins", "[1][2]", "[", "]", 1, false, "1"},
      {"end directly after start", "a[]b", "[", "]", 1, false, ""},
      {"no end after start", "]a[b", "[", "]", 1, false, ""},
      {"start absent, end present", "ab]", "[", "]", 1, false, ""},
      {"start position skips earlier", "[1][2]", "[", "]", 2, false, "2"},
      {"start position below 1", "[1]", "[", "]", -5, false, "1"},
      {"start position past end", "[1]", "[", "]", 99, false, ""},
      {"case matters by default", "KEY=v;", "key=", ";", 1, false, ""},
      {"ignore case", "KEY=v;", "key=", ";", 1, true, "v"},
      {"quote marker", "a=\"v\"", Gbk("=#引号"), Gbk("#引号"), 1, false, "v"},
      {"settings record", Gbk("网址='http://x/'；\r\n主域名='d'；"), Gbk("主域名='"), Gbk("'；"), 1,
       false, "d"},
      {"empty text", "", "[", "]", 1, false, ""},
      {"empty start marker", "[x]", "", "]", 1, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractBetween(c.text, c.start, c.end, c.startPosition, c.ignoreCase), c.expected)
        << c.name;
  }
}

TEST(ExtractBetween, NeverMatchesInsideADoubleByteCharacter) {
  // 0xB1 0x5B is one character whose trail byte is '['; the real marker comes later.
  const std::string text =
      "\xB1[x]\x5B"
      "y]";
  EXPECT_EQ(ExtractBetween("\xB1"
                           "[a]",
                           "[", "]"),
            "");  // "\xB1[" is one character, no start
  EXPECT_EQ(ExtractBetween(text, "[", "]"), "y");
  // A lone lead byte at the very end must not read past the text.
  EXPECT_EQ(ExtractBetween("[ab\xB1", "[", "\xB1\xB1"), "");
  EXPECT_EQ(ExtractBetween("[ab\xB1", "[", "b"), "a");
}

TEST(TextBeforeAndAfterLast, Table) {
  EXPECT_EQ(TextBefore("Set-Cookie: a=1; path=/", ": "), "Set-Cookie");
  EXPECT_EQ(TextBefore("Set-Cookie:a=1", ": "), "");
  EXPECT_EQ(TextBefore(": x", ": "), "");
  EXPECT_EQ(TextBefore("a: b: c", ": ", 3), "a: b");
  EXPECT_EQ(TextBefore("a: b", ": ", 99), "");
  EXPECT_EQ(TextBefore("A:B", "a", 1, true), "");
  EXPECT_EQ(TextBefore("xA:B", "a", 1, true), "x");

  EXPECT_EQ(TextAfterLast("Location: a: b", ": "), "b");
  EXPECT_EQ(TextAfterLast("a=1=2", "="), "2");
  EXPECT_EQ(TextAfterLast("a=1=2", "=", 4), "1=2");  // only the "=" wholly before byte 4
  EXPECT_EQ(TextAfterLast("abc", "x"), "");
  EXPECT_EQ(TextAfterLast("aXbxc", "x", 0, true), "c");
}

}  // namespace
}  // namespace quorvel
