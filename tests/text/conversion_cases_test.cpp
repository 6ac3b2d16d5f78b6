// One table of conversions that runs on Linux (ICU) and on Windows (the code-page functions,
// under Wine in CI): both programs must give the same bytes for the same text.
#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"
#include "text/encoding_backend.h"
#include "text/utf8.h"

namespace quorvel {
namespace {

std::string Units(std::u16string_view text) {
  std::string out;
  char buf[8];
  for (const char16_t c : text) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[8];
  for (const char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += buf;
  }
  return out;
}

TEST(ConversionCases, Cp936ToUnicode) {
  const struct {
    const char* what;
    std::string cp936;
    std::u16string expected;
  } cases[] = {
      {"two-byte character", "\xD6\xD0", u"\u4E2D"},
      {"0x80 is the euro sign", "\x80", u"\u20AC"},
      {"0xFF is Windows's private character", "\xFF", u"\uF8F5"},
      {"user-defined area", "\xA2\xA0\xFE\xFE", u"\uE585\uE4C5"},
      {"lead byte before a blank", "\x81 ", u"\uFFFD "},
      {"lead byte at the end", "a\x81", u"a\uFFFD"},
      {"lead byte before 0x7F", "\xA1\x7F", u"\uFFFD\u007F"},
      {"lead byte before 0xFF", "\x81\xFF", u"\uFFFD\uF8F5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Units(Cp936ToUtf16(c.cp936)), Units(c.expected)) << c.what;
  }
}

TEST(ConversionCases, UnicodeToCp936) {
  const struct {
    const char* what;
    std::u16string text;
    std::string expected;
  } cases[] = {
      {"Chinese", u"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
      {"euro sign", u"\u20AC", "\x80"},
      {"a character CP936 has", u"\u00E0\u00B7", "\xA8\xA4\xA1\xA4"},
      {"no best-fit look-alike", u"\u00C0", "?"},
      {"katakana middle dot", u"\u30FB", "?"},
      {"outside the BMP: one ?", u"\U0001F600x", "?x"},
      {"unpaired high surrogate", std::u16string(1, char16_t{0xD800}) + u"a", "?a"},
      {"unpaired low surrogate", std::u16string(1, char16_t{0xDC00}), "?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Utf16ToCp936(c.text)), Hex(c.expected)) << c.what;
  }
}

TEST(ConversionCases, Utf8) {
  const struct {
    const char* what;
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"Chinese", "\xE4\xB8\xAD", u"\u4E2D"},
      {"outside the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"byte order mark kept",
       "\xEF\xBB\xBF"
       "a",
       u"\uFEFFa"},
      {"overlong: each byte", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"cut short: one", "\xF0\x9F\x98", u"\uFFFD"},
      {"cut short before ASCII",
       "\xE4\xB8"
       "a",
       u"\uFFFDa"},
      {"surrogate: each byte", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"stray continuation", "\x80\x80", u"\uFFFD\uFFFD"},
      {"GBK is no UTF-8", "\xCD\xF8\xD6\xB7", u"\uFFFD\uFFFD\u05B7"},
      {"ASCII", "a='b'", u"a='b'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Units(Utf8ToUtf16(c.utf8)), Units(c.expected)) << c.what;
    const bool wellFormed = c.expected.find(u'\uFFFD') == std::u16string::npos;
    EXPECT_EQ(IsUtf8(c.utf8), wellFormed) << c.what;
    if (wellFormed) {
      EXPECT_EQ(Hex(Utf16ToUtf8(c.expected)), Hex(c.utf8)) << c.what;
    }
  }
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xDFFF}) + u"b"), "?b");
}

// Every unit from D800 to DFFF counts, at every place in texts of every length around the
// four-unit steps; the units just outside the range do not.
TEST(ConversionCases, HasSurrogates) {
  const std::u16string base = u"a\u4FDD\uFFFDz\u00E9\uD7FF\uE000\uF800\uFFFF";
  EXPECT_FALSE(HasSurrogates(u""));
  EXPECT_FALSE(HasSurrogates(base));
  for (const char16_t unit :
       {char16_t{0xD800}, char16_t{0xDBFF}, char16_t{0xDC00}, char16_t{0xDFFF}, char16_t{0xDABC}}) {
    for (std::size_t length = 1; length <= base.size(); ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::u16string text = base.substr(0, length);
        text[at] = unit;
        EXPECT_TRUE(HasSurrogates(text)) << static_cast<int>(unit) << " " << length << " " << at;
      }
    }
  }
}

TEST(ConversionCases, NamedCharsets) {
  const struct {
    const char* charset;
    std::string bytes;
    Text expected;
  } cases[] = {
      {"big5", "\xA4\xA4\xA4\xE5", Gbk("中文")},
      {"iso-8859-1", "caf\xE9", Gbk("café")},
      {"utf-8", "\xE4\xB8\xAD\xC0", Gbk("中") + "?"},
      {"shift_jis", "\x93\xFA\x96\x7B", Gbk("日本")},
      {"koi8-r", "\xF0\xD2\xC9", Gbk("При")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeToCp936(c.bytes, c.charset), c.expected) << c.charset;
  }
  EXPECT_FALSE(DecodeToCp936("abc", "no-such-charset").has_value());
}

TEST(ConversionCases, CombiningMarksJoinTheCharacterBefore) {
  EXPECT_EQ(Units(encoding_backend::ComposeMarks(u"e\u0301x\u0301\u0301")),
            Units(u"\u00E9x\u0301\u0301"));
}

}  // namespace
}  // namespace quorvel
