#include "net/utf16.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

TEST(TextToUtf16, Table) {
  const struct {
    std::string text;
    bool dropTerminator;
    std::string expected;
  } cases[] = {
      {"", false, ""},  // no terminator for an empty text
      {"", true, ""},
      {"A", false, "A\0\0\0"s},
      {"A", true, "A\0"s},
      {Gbk("中a"), false,
       "\x2D\x4E"
       "a\0\0\0"s},
      {"a\0b"s, false, "a\0\0\0"s},  // a text ends at its first zero byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToUtf16(c.text, c.dropTerminator), c.expected) << c.text;
  }
}

TEST(Utf16ToText, Table) {
  const struct {
    std::string data, expected;
  } cases[] = {
      {"", ""},
      {"A\0B\0"s, "AB"},
      {"A\0\0\0B\0"s, "A"},  // up to the first zero unit
      {"A\0B"s, "A"},        // an odd last byte is no unit
      {"\x2D\x4E"s, Gbk("中")},
      {"e\0\x01\x03"s, Gbk("é")},  // e + combining acute becomes the precomposed letter
      {"\x3D\xD8\x00\xDE"s, "?"},  // U+1F600 is not in CP936
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToText(c.data), c.expected) << c.data;
}

TEST(Utf16, RoundTripsCp936Text) {
  const std::string text = Gbk("提交完成 abc 囧");
  EXPECT_EQ(Utf16ToText(TextToUtf16(text)), text);
}

}  // namespace
}  // namespace quorvel
