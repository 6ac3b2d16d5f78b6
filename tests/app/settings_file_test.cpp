#include "app/settings_file.h"

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace quorvel {
namespace {

Settings Sample() {
  return {.网址 = "http://site.test/list.html",
          .主域名 = "http://site.test",
          .站长工具 = "http://api.test/urls?token=w",
          .熊掌天工具 = "http://api.test/daily",
          .熊掌周工具 = "http://api.test/weekly",
          .采集 = "<a href=\"(.*?)\">"};
}

TEST(SettingsFile, WritesTheThirteenPiecesExactly) {
  EXPECT_EQ(SettingsFileText({}).size(), 82u);
  EXPECT_EQ(SettingsFileText({}), Gbk("网址='\'；\r\n主域名=''；\r\n站长工具=''；\r\n熊掌天工具=''"
                                      "；\r\n熊掌周工具=''；\r\n采集=''；"));
  const Text text = SettingsFileText(Sample());
  EXPECT_EQ(text.substr(0, 4), "\xCD\xF8\xD6\xB7");      // GBK, no byte-order mark
  EXPECT_EQ(text.substr(text.size() - 3), "'\xA3\xBB");  // no final line break
  EXPECT_EQ(ParseSettingsText(text), Sample());
}

TEST(SettingsFile, ReadsByKey) {
  const Text reordered =
      Gbk("junk\r\n采集='R'；\r\n其他='x'；\r\n熊掌周工具='W'；网址='U'；\r\n主域名='D'；");
  const Settings s = ParseSettingsText(reordered);
  EXPECT_EQ(s.采集, "R");
  EXPECT_EQ(s.熊掌周工具, "W");
  EXPECT_EQ(s.网址, "U");
  EXPECT_EQ(s.主域名, "D");
  EXPECT_EQ(s.站长工具, "");  // missing key
  EXPECT_EQ(s.熊掌天工具, "");
  EXPECT_EQ(ParseSettingsText(Gbk("网址='abc")).网址, "");  // no terminator
  EXPECT_EQ(ParseSettingsText(""), Settings{});
}

TEST(SettingsFile, ValuesAreStoredUnescaped) {
  Settings s = Sample();
  s.采集 = "<li>\r\n(.*?)\r\n</li>";
  s.网址 = Gbk("a'；b");
  const Settings back = ParseSettingsText(SettingsFileText(s));
  EXPECT_EQ(back.采集, s.采集);  // multi-line rule round trip
  EXPECT_EQ(back.网址, "a");     // cut at the first terminator

  // A later key's marker inside an earlier value is found there first.
  Settings marker = Sample();
  marker.网址 = Gbk("http://x/?采集='y'；");
  EXPECT_EQ(ParseSettingsText(SettingsFileText(marker)).采集, "y");
}

}  // namespace
}  // namespace quorvel
