/*
 * Checks CharsetOfLabel against a table of labels and the charset names they should give. Also
 * checks that every name it gives is one DecodeToUtf8 accepts.
 */
#include "text/charset_labels.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace quorvel {
namespace {

// Labels are matched with spaces and tabs trimmed and regardless of case, and aliases fold into
// one name, such as ISO-8859-1 into windows-1252. Empty labels, unsupported labels and labels with
// anything after the name give an empty name.
TEST(CharsetLabels, NamesTheCharsetAsBrowsersDo) {
  const struct {
    std::string label;
    std::string charset;
  } cases[] = {
      {"utf-8", "utf-8"},
      {" UTF8\t", "utf-8"},
      {"unicode-1-1-utf-8", "utf-8"},
      {"GB2312", "gbk"},
      {"x-gbk", "gbk"},
      {"gb_2312", "gbk"},
      {"EUC-CN", "gbk"},
      {"GB18030", "gb18030"},
      {"Big5-HKSCS", "big5"},
      {"Shift_JIS", "shift_jis"},
      {"windows-31j", "shift_jis"},
      {"x-euc-jp", "euc-jp"},
      {"csISO2022JP", "iso-2022-jp"},
      {"ks_c_5601-1987", "euc-kr"},
      {"ISO-8859-1", "windows-1252"},
      {"us-ascii", "windows-1252"},
      {"latin2", "iso-8859-2"},
      {"iso_8859-9:1989", "windows-1254"},
      {"cp1251", "windows-1251"},
      {"koi8-ru", "koi8-u"},
      {"tis-620", "windows-874"},
      {"utf-16", "utf-16le"},
      {"unicodeFFFE", "utf-16be"},
      {"", ""},
      {"utf-7", ""},
      {"x-user-defined", ""},
      {"utf-8 ; x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharsetOfLabel(c.label), c.charset) << "[" << c.label << "]";
  }
}

// Every name CharsetOfLabel gives is one DecodeToUtf8 reads.
TEST(CharsetLabels, EveryCharsetDecodes) {
  for (const char* label :
       {"utf-8",        "gbk",          "gb18030",      "big5",         "shift_jis",
        "euc-jp",       "iso-2022-jp",  "euc-kr",       "windows-1250", "windows-1251",
        "windows-1252", "windows-1253", "windows-1254", "windows-1255", "windows-1256",
        "windows-1257", "windows-1258", "windows-874",  "iso-8859-2",   "iso-8859-5",
        "iso-8859-7",   "iso-8859-15",  "koi8-r",       "koi8-u"}) {
    const std::string_view charset = CharsetOfLabel(label);
    // Each canonical name must map to itself, so passing a result back in gives the same name.
    ASSERT_EQ(charset, label);
#ifdef _WIN32
    // Wine's converter lacks ISO-2022-JP (code page 50220); Windows has it.
    if (charset == "iso-2022-jp" && !DecodeToUtf8("a", charset)) continue;
#endif
    // Plain ASCII markup must come through unchanged in each of these charsets.
    EXPECT_EQ(DecodeToUtf8("<a href=x>", charset), std::optional<std::string>("<a href=x>"))
        << charset;
  }
  // Bare "utf-16" resolves to little-endian, so the bytes '<', 0 decode to "<"; the big-endian
  // check reverses the byte order.
  EXPECT_EQ(DecodeToUtf8(std::string("<\0", 2), CharsetOfLabel("utf-16")),
            std::optional<std::string>("<"));
  EXPECT_EQ(DecodeToUtf8(std::string("\0<", 2), CharsetOfLabel("utf-16be")),
            std::optional<std::string>("<"));
}

}  // namespace
}  // namespace quorvel
