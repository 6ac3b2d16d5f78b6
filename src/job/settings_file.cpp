#include "job/settings_file.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "text/encoding.h"
#include "text/extract.h"
#include "text/text_search.h"
#include "text/utf8.h"

namespace quorvel {
namespace {

// The start markers in the order of the Settings fields, as the source spells them (UTF-8).
constexpr std::array<std::string_view, 6> kUtf8Keys = {"网址='",       "主域名='",     "站长工具='",
                                                       "熊掌天工具='", "熊掌周工具='", "采集='"};
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct Keys {
  std::array<Text, 6> start = [] {
    std::array<Text, 6> gbk;
    std::transform(kUtf8Keys.begin(), kUtf8Keys.end(), gbk.begin(), Gbk);
    return gbk;
  }();
  Text end = Gbk("'；");
};

const Keys& K() {
  static const Keys keys;
  return keys;
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

Text SettingsFileText(const Settings& s) {
  const Keys& k = K();
  const Text sep = k.end + "\r\n";
  return k.start[0] + s.collectUrl + sep + k.start[1] + s.mainDomain + sep + k.start[2] +
         s.webmasterApi + sep + k.start[3] + s.dailyApi + sep + k.start[4] + s.weeklyApi + sep +
         k.start[5] + s.collectRule + k.end;
}

Settings ParseSettingsText(const Text& text) {
  const Keys& k = K();
  Settings s;
  s.collectUrl = ExtractBetween(text, k.start[0], k.end);
  s.mainDomain = ExtractBetween(text, k.start[1], k.end);
  s.webmasterApi = ExtractBetween(text, k.start[2], k.end);
  s.dailyApi = ExtractBetween(text, k.start[3], k.end);
  s.weeklyApi = ExtractBetween(text, k.start[4], k.end);
  s.collectRule = ExtractBetween(text, k.start[5], k.end);
  return s;
}

DecodedSettingsFile DecodeSettingsFile(const Bytes& fileBytes) {
  const Text text = TextFromBytes(fileBytes);
  const std::array<Text, 6>& gbkKeys = K().start;
  if (std::any_of(gbkKeys.begin(), gbkKeys.end(),
                  [&](const Text& key) { return ContainsText(text, key); })) {
    return {.encoding = SettingsEncoding::Gbk, .text = text};
  }
  std::string_view utf8 = text;
  if (utf8.starts_with(kUtf8ByteOrderMark)) utf8.remove_prefix(kUtf8ByteOrderMark.size());
  if (IsBlank(utf8)) return {.encoding = SettingsEncoding::Gbk, .text = text};
  const bool holdsKey = std::any_of(kUtf8Keys.begin(), kUtf8Keys.end(), [&](std::string_view key) {
    return utf8.find(key) != std::string_view::npos;
  });
  if (!holdsKey || !IsUtf8(utf8)) {
    return {.encoding = SettingsEncoding::Unknown, .text = text};
  }
  Text gbk = Utf8ToCp936(utf8);
  // A character GBK lacks became "?", so the text no longer converts back.
  const bool lossless = Cp936ToUtf8(gbk) == utf8;
  return {.encoding = lossless ? SettingsEncoding::Utf8 : SettingsEncoding::Utf8Lossy,
          .text = std::move(gbk)};
}

}  // namespace quorvel
