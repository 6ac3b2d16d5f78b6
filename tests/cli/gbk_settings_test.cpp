// Settings that GBK cannot hold refuse the run: "?" in their place would change what they mean.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;

class GbkSettingsTest : public CliTest {};

TEST_F(GbkSettingsTest, ACharacterGbkLacksIsNamedWithItsSetting) {
  FakeBaiduApi baidu(100);
  // info.ini as an editor saves it in UTF-8: its rule holds an emoji.
  const std::string utf8Ini =
      File("utf8.ini", "网址='" + SiteUrl("/list") +
                           "'；\r\n主域名='http://www.example.com'；\r\n采集='<a "
                           "href=\"(.*?)\">\xF0\x9F\x98\x80</a>'；");
  const std::string plainIni = File("plain.ini", "网址='" + SiteUrl("/list") +
                                                     "'；\r\n采集='<a "
                                                     "href=\"(.*?)\">文章</a>'；");
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string refusal;  // empty: the run goes on
  } cases[] = {
      {{"--config", plainIni, "--rule", "<a href=\"(.*?)\">\xF0\x9F\x98\x80"},
       {},
       "--rule holds U+1F600, a character GBK lacks"},
      {{"--config", plainIni, "--domain", "http://\xE2\x82\xA9.example.com"},
       {},
       "--domain holds U+20A9"},
      {{"--config", plainIni, "--page", SiteUrl("/\xF0\x9F\x98\x80")}, {}, "--page holds U+1F600"},
      {{"--config", plainIni, "--header", "X-Note: \xF0\x9F\x98\x80"},
       {},
       "--header holds U+1F600"},
      {{"--config", utf8Ini}, {}, "info.ini 采集 holds U+1F600"},
      {{"--config", plainIni},
       {{"QUORVEL_API", "http://127.0.0.1:1/urls?site=\xF0\x9F\x98\x80"}},
       "QUORVEL_API holds U+1F600"},
      // A setting replaced by a flag is not used, and Chinese converts.
      {{"--config", utf8Ini, "--rule", "<a href=\"(.*?)\">文章</a>"}, {}, ""},
  };
  Serve("/list", "<a href=\"http://www.example.com/1\">文章</a>");
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--db", Db(), "--dry-run"};
    if (c.environment.empty()) {
      args.push_back("--api");
      args.push_back(baidu.Api());
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    env_ = c.environment;
    const CliResult r = Run(args);
    if (c.refusal.empty()) {
      EXPECT_NE(r.code, kExitUsage) << r.err;
      EXPECT_EQ(r.err.find("GBK lacks"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.code, kExitUsage) << c.refusal;
      EXPECT_NE(r.err.find(c.refusal), std::string::npos) << c.refusal << ": " << r.err;
    }
  }
  env_.clear();
  EXPECT_EQ(baidu.Server().RequestCount(), 0u);
}

}  // namespace
}  // namespace quorvel::cli
