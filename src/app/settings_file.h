#pragma once
// The six settings and the byte format of info.ini: six records "key='value'；" joined by CR LF,
// GBK, no BOM, no final line break, read back by key.
#include "text/text.h"

namespace quorvel {

struct Settings {
  Text 网址;        // collection page URL
  Text 主域名;      // site main domain
  Text 站长工具;    // webmaster-tools push address
  Text 熊掌天工具;  // Xiongzhang daily push address
  Text 熊掌周工具;  // Xiongzhang weekly push address
  Text 采集;        // collection rule

  bool operator==(const Settings&) const = default;
};

// The whole file text, built from its thirteen literal pieces in fixed order.
Text SettingsFileText(const Settings& settings);

// Each value is the text between its key's "key='" and the next "'；"; a missing key gives "".
Settings ParseSettingsText(const Text& text);

}  // namespace quorvel
