#include "text/encoding.h"

#include <gtest/gtest.h>

#include "text/encoding_backend.h"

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

TEST(Encoding, DecodeToUtf8) {
  const struct {
    std::string name;
    std::string bytes;
    std::string charset;
    std::optional<std::string> utf8;
  } cases[] = {
      {"UTF-8 as it is", "a\xE4\xBF\x9D", "UTF8", "a保"},
      {"malformed UTF-8",
       "a\xE4\xBF"
       "b\xFF",
       "utf-8",
       "a\uFFFD"
       "b\uFFFD"},
      // 喆 is in GBK, not in GB2312.
      {"GB2312 read as GBK", "\x86\xB4\xD6\xD0", "GB2312", "喆中"},
      {"x-gbk", "\x86\xB4", "x-gbk", "喆"},
      {"GBK's euro sign", "\x80", "gbk", "€"},
      {"UTF-16 LE, half a unit at the end", std::string("a\0\x2D\x4E\x3D", 5), "UTF-16LE",
       "a中\uFFFD"},
      {"UTF-16 BE, a pair and an unpaired surrogate", std::string("\xD8\x3D\xDE\x00\xD8\x00\0b", 8),
       "utf-16be", "\U0001F600?b"},
      {"the system's converter", "\xA4\xA4", "big5", "中"},
      {"ASCII in any charset", "<a>", "shift_jis", "<a>"},
      {"unknown", "abc", "no-such-charset", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeToUtf8(c.bytes, c.charset), c.utf8);
  }
}

TEST(Encoding, GbkFamily) {
  for (const char* name : {"gbk", "GB2312", "gb_2312-80", "X-GBK", "cp936", "EUC-CN", "chinese"}) {
    EXPECT_TRUE(IsGbkFamily(name)) << name;
  }
  for (const char* name : {"gb18030", "big5", "utf-8", "gb", ""})
    EXPECT_FALSE(IsGbkFamily(name)) << name;
}

// The converter itself, opened afresh for one text.
std::u16string ByConverter(std::string_view text) {
  return encoding_backend::DecodeNamed(text, "windows-936").value_or(u"(failed)");
}

// Most of a text converts by table; it must read every byte and pair as the converter does, in
// the middle of a text and at its end, and the rest after a sequence the table leaves to the
// converter.
TEST(Encoding, Cp936ToUtf16ReadsEveryPairAsTheConverterDoes) {
  std::string pairs;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      for (const std::string& text : {"a" + pair + "b", "a" + pair}) {
        ASSERT_EQ(Cp936ToUtf16(text), ByConverter(text)) << lead << " " << trail;
      }
      if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
        pairs += pair + "x";
      }
    }
  }
  // One long text of every pair, then the same with a stray lead byte in the middle.
  EXPECT_EQ(Cp936ToUtf16(pairs), ByConverter(pairs));
  EXPECT_EQ(Cp936ToUtf16(pairs).size(), pairs.size() / 3 * 2);
  const std::string broken = pairs.substr(0, 3000) + "\x81" + pairs.substr(3000);
  EXPECT_EQ(Cp936ToUtf16(broken), ByConverter(broken));
}

// Runs of ASCII of every length up to a few strides, before and after a pair and a stray lead
// byte, are copied unit for unit however they fall on the table's wide steps.
TEST(Encoding, Cp936ToUtf16CopiesAsciiRunsOfEveryLength) {
  const auto ascii = [](std::size_t length, std::size_t seed) {
    std::string run(length, '\0');
    for (std::size_t k = 0; k < length; ++k) run[k] = static_cast<char>((seed + k * 7) % 0x80);
    return run;
  };
  for (std::size_t before = 0; before <= 40; ++before) {
    for (std::size_t after = 0; after <= 40; ++after) {
      for (const char* middle : {"\xB1\xA3", "\x81"}) {
        const std::string text = ascii(before, before) + middle + ascii(after, after + 3);
        ASSERT_EQ(Cp936ToUtf16(text), ByConverter(text)) << before << " " << after;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
