/*
 * Checks the links-file reader. LinksFileText turns a file's bytes into UTF-8 text, chosen by
 * byte-order mark when there is one and otherwise read as UTF-8 or GBK. LinksFileLines takes that
 * text and keeps only trimmed, non-blank lines that are not # comments, each with its original
 * line number.
 */
#include "sources/links_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::cli {
namespace {

// Bad UTF-16 is replaced rather than refused. An unpaired high surrogate becomes one U+FFFD and a
// trailing odd byte another, while a surrogate pair joins into one four-byte UTF-8 sequence. A
// UTF-8 mark forces UTF-8 even over bytes GBK could read.
TEST(LinksFile, ReadsEachEncodingEditorsWrite) {
  using namespace std::string_literals;
  const struct {
    std::string name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-8", "a/标签\n", "a/标签\n"},
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF"
       "a/标签\n",
       "a/标签\n"},
      {"UTF-16 LE",
       "\xFF\xFE"
       "a\0/\0\x07\x68\x7e\x7b\n\0"s,
       "a/标签\n"},
      {"UTF-16 BE",
       "\xFE\xFF"
       "\0a\0/\x68\x07\x7b\x7e\0\n"s,
       "a/标签\n"},
      {"UTF-16 LE, a pair",
       "\xFF\xFE"
       "\x3D\xD8\x00\xDE"s,
       "\xF0\x9F\x98\x80"},
      {"UTF-16 LE, a lone surrogate and an odd byte",
       "\xFF\xFE"
       "\x3D\xD8"
       "a\0"
       "b"s,
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"},
      {"GBK", "a/\xB1\xEA\xC7\xA9\n", "a/标签\n"},
      {"bytes after a UTF-8 mark stay as they are",
       "\xEF\xBB\xBF"
       "\xB1\xEA",
       "\xB1\xEA"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LinksFileText(c.bytes), c.text) << c.name;
}

TEST(LinksFile, GivesTheLinesThatSaySomethingWithTheirNumbers) {
  const std::vector<LinksFileLine> lines = LinksFileLines(
      "\xEF\xBB\xBF"
      " http://a/1\t\r\n\n# comment\r\n \t\r\nhttp://a/2\nlast");
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].number, 1U);
  EXPECT_EQ(lines[0].text, "http://a/1");
  EXPECT_EQ(lines[1].number, 5U);
  EXPECT_EQ(lines[1].text, "http://a/2");
  EXPECT_EQ(lines[2].number, 6U);
  EXPECT_EQ(lines[2].text, "last");
}

}  // namespace
}  // namespace quorvel::cli
