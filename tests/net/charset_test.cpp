#include "net/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace quorvel {
namespace {

// "囧" is in GBK but not in GB2312, as on most pages that declare GB2312.
const std::string kGbkOnly = Gbk("囧中");

TEST(DeclaredCharset, Table) {
  const struct {
    std::string page, expected;
  } cases[] = {
      {"<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>", "utf-8"},
      {"<meta charset='UTF-8'>", "UTF-8"},
      {"<html><META CHARSET=\"gb_2312-80\" />", "gb_2312-80"},
      {"<meta charset=gbk>", "gbk"},
      {"<meta name=x>\n<meta charset=big5>", "big5"},
      {"<meta charset=''>", ""},
      {"<p>charset=utf-8</p>", ""},
      {std::string(1024, ' ') + "<meta charset=utf-8>", ""},     // only the first 1024 bytes
      {std::string(1007, ' ') + "<meta charset=utf-8>", "utf"},  // cut at byte 1024
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaredCharset(c.page), c.expected) << c.page;
}

TEST(DecodeCharset, ReadsTheNamedCharsetIntoCp936) {
  EXPECT_EQ(DecodeCharset("\xE4\xB8\xAD\xE6\x96\x87", "utf-8"), Gbk("中文"));
  EXPECT_EQ(DecodeCharset("\xA4\xA4\xA4\xE5", "big5"), Gbk("中文"));
  EXPECT_EQ(DecodeCharset("caf\xE9 ma\xF1"
                          "ana",
                          "ISO-8859-1"),
            Gbk("café ma?ana"));  // no ñ
  EXPECT_EQ(DecodeCharset("\xF0\x9F\x98\x80", "UTF-8"), "?");
}

TEST(DecodeCharset, ReadsTheGb2312FamilyAsCp936) {
#if !defined(_WIN32)
  // ICU's own GB2312 is the strict table and loses GBK-only characters (MLang reads it as 936).
  ASSERT_NE(DecodeToCp936(kGbkOnly, "gb2312"), kGbkOnly);
#endif
  for (const char* name : {"GB2312", "gb2312", "gb_2312-80", "GB_2312-80", "x-gbk", "GBK",
                           "csGB2312", "EUC-CN", "cp936"}) {
    EXPECT_EQ(DecodeCharset(kGbkOnly, name), kGbkOnly) << name;
  }
}

TEST(DecodeCharset, UnknownCharsetGivesNothing) {
  EXPECT_FALSE(DecodeCharset("abc", "no-such-charset").has_value());
  EXPECT_FALSE(DecodeCharset("abc", "").has_value());
}

TEST(PageText, Table) {
  const std::string utf8Page = "<meta charset=utf-8>\xE4\xB8\xAD";
  const struct {
    std::string body, expected;
  } cases[] = {
      {utf8Page, Gbk("<meta charset=utf-8>中")},
      {"<meta charset=gbk>" + kGbkOnly, "<meta charset=gbk>" + kGbkOnly},
      {"<meta charset=gb2312>" + kGbkOnly, "<meta charset=gb2312>" + kGbkOnly},
      {"<meta charset=GB2312>" + kGbkOnly, "<meta charset=GB2312>" + kGbkOnly},
      {"<meta charset=nonsense>\xE4\xB8\xAD", "<meta charset=nonsense>\xE4\xB8\xAD"},
      {std::string(1100, ' ') + "<meta charset=utf-8>\xE4\xB8\xAD",
       std::string(1100, ' ') + "<meta charset=utf-8>\xE4\xB8\xAD"},
      {std::string("no declaration\0tail", 19), "no declaration"},
      // A decoded page is a text as well and ends at its first zero byte.
      {std::string("<meta charset=utf-8>\xE4\xB8\xAD\0tail", 28), Gbk("<meta charset=utf-8>中")},
  };
  for (const auto& c : cases) EXPECT_EQ(PageText(c.body), c.expected) << c.body;
}

}  // namespace
}  // namespace quorvel
