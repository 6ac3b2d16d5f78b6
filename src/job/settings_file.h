#pragma once
// The six settings and the byte format of info.ini: six records "key='value'；" joined by CR LF,
// GBK, no BOM, no final line break, read back by key. Editors that save UTF-8 are understood too.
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

// How the bytes of a settings file were understood.
enum class SettingsEncoding {
  Gbk,        // holds a key in GBK, or nothing but blanks: read exactly as its bytes are
  Utf8,       // holds no key in GBK, but is UTF-8 (a byte-order mark or none) holding one
  Utf8Lossy,  // as Utf8, with characters GBK lacks; they became "?"
  Unknown,    // text in which neither reading finds a key
};

struct DecodedSettingsFile {
  SettingsEncoding encoding = SettingsEncoding::Gbk;
  Text text;  // GBK, up to the file's first zero byte: what ParseSettingsText reads
};

// A file that holds a key in GBK keeps loading byte for byte (a GBK file of ASCII values is valid
// UTF-8 too, and its keys decide it); only a file without any GBK key is tried as UTF-8.
DecodedSettingsFile DecodeSettingsFile(const Bytes& fileBytes);

}  // namespace quorvel
