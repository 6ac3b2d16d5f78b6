#pragma once
// The six settings and the byte format of info.ini: six records "key='value'；" joined by CR LF,
// GBK, no BOM, no final line break, read back by key. Editors that save UTF-8 are understood too.
#include <array>
#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace quorvel {

// Every field is a Text with a row in kSettingKeys below.
struct Settings {
  Text collectUrl;    // collection page URL
  Text mainDomain;    // site main domain, put before every captured address
  Text webmasterApi;  // webmaster-tools push address
  Text dailyApi;      // Xiongzhang daily push address
  Text weeklyApi;     // Xiongzhang weekly push address
  Text collectRule;   // collection rule (regular expression)

  bool operator==(const Settings&) const = default;
};

// One record of the file: its key as the file names it (UTF-8 here, GBK in the file) and the field
// that holds its value.
struct SettingKey {
  std::string_view key;
  Text Settings::*field;
};

// The records in the order the file is written. Reading, writing and telling a file's encoding
// all go by this table, so a setting is a field above and a row here.
inline constexpr auto kSettingKeys = std::to_array<SettingKey>({
    {"网址", &Settings::collectUrl},
    {"主域名", &Settings::mainDomain},
    {"站长工具", &Settings::webmasterApi},
    {"熊掌天工具", &Settings::dailyApi},
    {"熊掌周工具", &Settings::weeklyApi},
    {"采集", &Settings::collectRule},
});

// Whether `rows` (each with a `field`) name every field of Settings exactly once: as many
// distinct fields as Settings has room for, every field being a Text. For tables of settings
// elsewhere too (the boxes that show them).
template <class Row, std::size_t N>
constexpr bool NamesEverySettingOnce(const std::array<Row, N>& rows) {
  if (N * sizeof(Text) != sizeof(Settings)) return false;
  for (const Row& a : rows) {
    for (const Row& b : rows) {
      if (&a != &b && a.field == b.field) return false;
    }
  }
  return true;
}

// The whole file text: for each row, key + "='" + value + "'；", joined by CR LF.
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
  // Utf8 and Utf8Lossy: each value as the file wrote it (UTF-8), to tell which one lost what.
  Settings utf8Values;
};

// A file that holds a key in GBK keeps loading byte for byte (a GBK file of ASCII values is valid
// UTF-8 too, and its keys decide it); only a file without any GBK key is tried as UTF-8.
DecodedSettingsFile DecodeSettingsFile(const Bytes& fileBytes);

}  // namespace quorvel
