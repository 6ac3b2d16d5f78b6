#include "app/settings_file.h"

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace quorvel {
namespace {

Settings Sample() {
  return {.collectUrl = "http://site.test/list.html",
          .mainDomain = "http://site.test",
          .webmasterApi = "http://api.test/urls?token=w",
          .dailyApi = "http://api.test/daily",
          .weeklyApi = "http://api.test/weekly",
          .collectRule = "<a href=\"(.*?)\">"};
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
  EXPECT_EQ(s.collectRule, "R");
  EXPECT_EQ(s.weeklyApi, "W");
  EXPECT_EQ(s.collectUrl, "U");
  EXPECT_EQ(s.mainDomain, "D");
  EXPECT_EQ(s.webmasterApi, "");  // missing key
  EXPECT_EQ(s.dailyApi, "");
  EXPECT_EQ(ParseSettingsText(Gbk("网址='abc")).collectUrl, "");  // no terminator
  EXPECT_EQ(ParseSettingsText(""), Settings{});
}

TEST(SettingsFile, ValuesAreStoredUnescaped) {
  Settings s = Sample();
  s.collectRule = "<li>\r\n(.*?)\r\n</li>";
  s.collectUrl = Gbk("a'；b");
  const Settings back = ParseSettingsText(SettingsFileText(s));
  EXPECT_EQ(back.collectRule, s.collectRule);  // multi-line rule round trip
  EXPECT_EQ(back.collectUrl, "a");             // cut at the first terminator

  // A later key's marker inside an earlier value is found there first.
  Settings marker = Sample();
  marker.collectUrl = Gbk("http://x/?采集='y'；");
  EXPECT_EQ(ParseSettingsText(SettingsFileText(marker)).collectRule, "y");
}

}  // namespace
}  // namespace quorvel
