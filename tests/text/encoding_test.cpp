#include "text/encoding.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Encoding, Cp936RoundTrips) {
  const std::string gbk = "\xB1\xA3\xB4\xE6";  // 保存
  EXPECT_EQ(Gbk("保存"), gbk);
  EXPECT_EQ(Cp936ToUtf16(gbk), u"保存");
  EXPECT_EQ(Utf16ToCp936(u"保存"), gbk);
  EXPECT_EQ(Cp936ToUtf8(gbk), "保存");
  EXPECT_EQ(Cp936ToUtf16("plain"), u"plain");
  EXPECT_EQ(Gbk(""), "");
  EXPECT_EQ(Gbk("#引号"), "#\xD2\xFD\xBA\xC5");
}

TEST(Encoding, EuroSignAndMissingCharacters) {
  EXPECT_EQ(Cp936ToUtf16("\x80"), u"\u20AC");  // windows-936 maps 0x80 to the euro sign
  EXPECT_EQ(Utf16ToCp936(u"a\U0001F600b"), "a?b");
  EXPECT_EQ(Gbk("ü€"), "\xA8\xB9\x80");
}

TEST(Encoding, DecodeCharsets) {
  EXPECT_EQ(DecodeToCp936("\xE4\xBF\x9D", "utf-8"), std::optional<std::string>("\xB1\xA3"));
  EXPECT_EQ(DecodeToCp936("abc", "no-such-charset"), std::nullopt);
}

}  // namespace
}  // namespace quorvel
