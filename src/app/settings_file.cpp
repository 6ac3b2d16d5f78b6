/*
 * The six settings become, and are read back from, GBK text of records built from fixed key
 * prefixes and one terminator. K() builds those encoded keys once, on first use, as a
 * function-local static.
 */
#include "app/settings_file.h"

#include "text/encoding.h"
#include "text/extract.h"

namespace quorvel {
namespace {

struct Keys {
  Text collectUrl = Gbk("网址='");
  Text mainDomain = Gbk("主域名='");
  Text webmasterApi = Gbk("站长工具='");
  Text dailyApi = Gbk("熊掌天工具='");
  Text weeklyApi = Gbk("熊掌周工具='");
  Text collectRule = Gbk("采集='");
  Text end = Gbk("'；");
};

const Keys& K() {
  static const Keys keys;
  return keys;
}

}  // namespace

Text SettingsFileText(const Settings& s) {
  const Keys& k = K();
  // Every record except the last is followed by the terminator plus CR LF; the last one gets only
  // the terminator, so the text has no final line break.
  const Text sep = k.end + "\r\n";
  return k.collectUrl + s.collectUrl + sep + k.mainDomain + s.mainDomain + sep + k.webmasterApi +
         s.webmasterApi + sep + k.dailyApi + s.dailyApi + sep + k.weeklyApi + s.weeklyApi + sep +
         k.collectRule + s.collectRule + k.end;
}

Settings ParseSettingsText(const Text& text) {
  const Keys& k = K();
  Settings s;
  // Each field is looked up by its own key, independently of the others.
  s.collectUrl = ExtractBetween(text, k.collectUrl, k.end);
  s.mainDomain = ExtractBetween(text, k.mainDomain, k.end);
  s.webmasterApi = ExtractBetween(text, k.webmasterApi, k.end);
  s.dailyApi = ExtractBetween(text, k.dailyApi, k.end);
  s.weeklyApi = ExtractBetween(text, k.weeklyApi, k.end);
  s.collectRule = ExtractBetween(text, k.collectRule, k.end);
  return s;
}

}  // namespace quorvel
