#include "net/headers.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace quorvel {
namespace {

TEST(NormalizeHeaders, Table) {
  const struct {
    std::string headers, expected;
  } cases[] = {
      {"", ""},
      // The empty line and the line without a colon go; spacing after each colon is kept.
      {"accept: */*\r\n\r\nuser-agent:X\r\nbad line\r\nx-requested-with:  Y",
       "Accept: */*\r\nUser-Agent:X\r\nX-Requested-With:  Y"},
      {"x-time:12:30:00", "X-Time:12:30:00"},
      {"a: 1\r\na: 2", "A: 1\r\nA: 2"},
      {"x-: 1", "X-: 1"},
      {"a--b: 1", "A--B: 1"},
      {"-x: 1", "-X: 1"},
      {": 1", ": 1"},
      {"content-TYPE: text/html", "Content-TYPE: text/html"},
      {"x-y: a-b", "X-Y: a-b"},  // the value is never touched
      {"my header: 1", "My header: 1"},
      {"1a-_b: 1", "1a-_b: 1"},
      {Gbk("名-a: 值"), Gbk("名-A: 值")},
      {"a: 1\nb: 2", "A: 1\nb: 2"},  // a lone LF does not split
      {"a: 1\rb: 2", "A: 1\rb: 2"},  // nor does a lone CR
      {"a: 1\r\n", "A: 1"},
      {"a: 1\r\n\r\n", "A: 1"},
      {"\r\n\r\nno colon\r\n", ""},
      {"a:\xB1\r\nb:2", "A:\xB1\r\nB:2"},  // a stray lead byte does not join the line break
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeHeaders(c.headers), c.expected) << c.headers;
}

TEST(CapitalizeFirst, Table) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"", ""},     {"a", "A"},   {"abc", "Abc"}, {"ABC", "ABC"}, {"z-b", "Z-b"},
      {"`a", "`a"}, {"{a", "{a"}, {"1a", "1a"},   {" a", " a"},   {"\xB0\xA1z", "\xB0\xA1z"},
  };
  for (const auto& c : cases) EXPECT_EQ(CapitalizeFirst(c.text), c.expected) << c.text;
}

TEST(HeaderValue, Table) {
  const struct {
    std::string block, name, expected;
  } cases[] = {
      {"Connection: keep-alive\r\nHost: x", "Connection", "keep-alive"},
      {"Host: x\r\nConnection: close\r\n", "Connection", "close"},
      // Only the first line that starts with the name is read.
      {"Connection-Extra: 1\r\nConnection: close", "Connection", ""},
      {"X: Connection: a\r\nConnection: b", "Connection", "b"},
      {"Connection: a Connection: b", "Connection", "b"},  // after the last "name: "
      {"Location: http://x/a: b", "Location", "http://x/a: b"},
      {"connection: close", "Connection", ""},  // names compare byte for byte
      {"Connection:close", "Connection", ""},
      {"Connection: ", "Connection", ""},
      {"Connection: a\nHost: b", "Connection", "a\nHost: b"},
      {"", "Connection", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeaderValue(c.block, c.name), c.expected) << c.block << " / " << c.name;
  }
}

}  // namespace
}  // namespace quorvel
