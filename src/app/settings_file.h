#pragma once
// The six settings and the byte format of info.ini: six records "key='value'；" joined by CR LF,
// GBK, no BOM, no final line break, read back by key.
#include "text/text.h"

namespace quorvel {

struct Settings {
  // The record keys in the file are the form's names: 网址, 主域名, 站长工具, 熊掌天工具,
  // 熊掌周工具, 采集 (in this order).
  Text collectUrl;    // collection page URL
  Text mainDomain;    // site main domain, put before every captured address
  Text webmasterApi;  // webmaster-tools push address
  Text dailyApi;      // Xiongzhang daily push address
  Text weeklyApi;     // Xiongzhang weekly push address
  Text collectRule;   // collection rule (regular expression)

  bool operator==(const Settings&) const = default;
};

// The whole file text, built from its thirteen literal pieces in fixed order.
Text SettingsFileText(const Settings& settings);

// Each value is the text between its key's "key='" and the next "'；"; a missing key gives "".
Settings ParseSettingsText(const Text& text);

}  // namespace quorvel
