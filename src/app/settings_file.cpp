#include "app/settings_file.h"

#include "text/encoding.h"
#include "text/extract.h"

namespace quorvel {
namespace {

struct Keys {
  Text 网址 = Gbk("网址='");
  Text 主域名 = Gbk("主域名='");
  Text 站长工具 = Gbk("站长工具='");
  Text 熊掌天工具 = Gbk("熊掌天工具='");
  Text 熊掌周工具 = Gbk("熊掌周工具='");
  Text 采集 = Gbk("采集='");
  Text end = Gbk("'；");
};

const Keys& K() {
  static const Keys keys;
  return keys;
}

}  // namespace

Text SettingsFileText(const Settings& s) {
  const Keys& k = K();
  const Text sep = k.end + "\r\n";
  return k.网址 + s.网址 + sep + k.主域名 + s.主域名 + sep + k.站长工具 + s.站长工具 + sep +
         k.熊掌天工具 + s.熊掌天工具 + sep + k.熊掌周工具 + s.熊掌周工具 + sep + k.采集 + s.采集 +
         k.end;
}

Settings ParseSettingsText(const Text& text) {
  const Keys& k = K();
  Settings s;
  s.网址 = ExtractBetween(text, k.网址, k.end);
  s.主域名 = ExtractBetween(text, k.主域名, k.end);
  s.站长工具 = ExtractBetween(text, k.站长工具, k.end);
  s.熊掌天工具 = ExtractBetween(text, k.熊掌天工具, k.end);
  s.熊掌周工具 = ExtractBetween(text, k.熊掌周工具, k.end);
  s.采集 = ExtractBetween(text, k.采集, k.end);
  return s;
}

}  // namespace quorvel
