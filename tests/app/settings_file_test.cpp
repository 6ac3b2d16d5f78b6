/*
 * Checks the settings file format. SettingsFileText writes six key='value'； records in GBK, one
 * per CRLF line, and ParseSettingsText finds each value by its key. DecodeSettingsFile tells GBK
 * from UTF-8, with or without a BOM. It converts UTF-8 to GBK text, marks lossy or unknown input,
 * and cuts at the first zero byte. Sample supplies a full Settings, and Utf8File builds an
 * editor-style UTF-8 file around a chosen rule.
 */
#include "job/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

// The file an editor saves as UTF-8, holding Sample() with `rule` (UTF-8) as the rule.
std::string Utf8File(std::string_view rule) {
  // The rule is spliced in after conversion, so its UTF-8 bytes never pass through Cp936ToUtf8.
  // The 6 passed to replace is the length of "@rule@".
  Settings s = Sample();
  s.collectRule = "@rule@";
  std::string file = Cp936ToUtf8(SettingsFileText(s));
  return file.replace(file.find("@rule@"), 6, rule);
}

// Empty settings must give this exact text and byte count. The sample's text must parse back to
// the sample unchanged.
TEST(SettingsFile, WritesTheThirteenPiecesExactly) {
  EXPECT_EQ(SettingsFileText({}).size(), 82u);
  EXPECT_EQ(SettingsFileText({}), Gbk("网址='\'；\r\n主域名=''；\r\n站长工具=''；\r\n熊掌天工具=''"
                                      "；\r\n熊掌周工具=''；\r\n采集=''；"));
  const Text text = SettingsFileText(Sample());
  EXPECT_EQ(text.substr(0, 4), "\xCD\xF8\xD6\xB7");      // GBK, no byte-order mark
  EXPECT_EQ(text.substr(text.size() - 3), "'\xA3\xBB");  // no final line break
  EXPECT_EQ(ParseSettingsText(text), Sample());
}

TEST(SettingsFile, EachSettingHasARecordOfItsOwn) {
  const Settings s{.collectUrl = "U1",
                   .mainDomain = "D2",
                   .webmasterApi = "W3",
                   .dailyApi = "T4",
                   .weeklyApi = "Z5",
                   .collectRule = "R6"};
  const Text file =
      Gbk("网址='U1'；\r\n主域名='D2'；\r\n站长工具='W3'；\r\n熊掌天工具='T4'；\r\n"
          "熊掌周工具='Z5'；\r\n采集='R6'；");
  EXPECT_EQ(SettingsFileText(s), file);
  EXPECT_EQ(ParseSettingsText(file), s);

  // Any one key tells the file's encoding.
  for (const std::string_view key :
       {"网址", "主域名", "站长工具", "熊掌天工具", "熊掌周工具", "采集"}) {
    // The same record is given once as GBK bytes and once as the literal's own bytes, and the two
    // must be told apart.
    const std::string record = std::string(key) + "='v'；";
    EXPECT_EQ(DecodeSettingsFile(Gbk(record)).encoding, SettingsEncoding::Gbk) << record;
    EXPECT_EQ(DecodeSettingsFile(record).encoding, SettingsEncoding::Utf8) << record;
  }
}

// Records may come in any order, with junk and unknown keys around them and no line break between
// two. A missing key, or a value with no closing '；, gives an empty field, and empty input gives
// default Settings.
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

// Values are not escaped, so the rule's CR LF lines survive the round trip. A value holding the
// terminator is cut there, so collectUrl reads back as "a".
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
  // collectUrl contains 采集='y'；, which the parser meets before the real 采集 record, so collectRule
  // becomes "y".
  EXPECT_EQ(ParseSettingsText(SettingsFileText(marker)).collectRule, "y");
}

// Each case pairs the detected encoding with the text ParseSettingsText will see. GBK and unknown
// input pass through as they are, with any BOM kept. UTF-8 is converted to GBK with its BOM
// dropped. Anything after the first zero byte is cut in either encoding.
TEST(SettingsFile, DecodesGbkAndEditorsUtf8) {
  const Text gbk = SettingsFileText(Sample());
  const std::string utf8 = Cp936ToUtf8(gbk);
  const std::string bom = "\xEF\xBB\xBF";
  Settings chinese = Sample();
  chinese.collectRule = Gbk("<a title=\"文章\" href=\"(.*?)\">");
  Settings unmappable = Sample();
  // The emoji and U+00C0 are both missing from GBK, so lossy decoding turns each into '?', giving
  // (?|?).
  unmappable.collectRule = "(?|?)";
  const struct {
    const char* what;
    Bytes file;
    SettingsEncoding encoding;
    Text text;  // what ParseSettingsText reads
  } cases[] = {
      {"the program's own file", gbk, SettingsEncoding::Gbk, gbk},
      {"GBK with ASCII values only, behind a BOM", bom + gbk, SettingsEncoding::Gbk, bom + gbk},
      {"GBK ends at the first zero byte", gbk + std::string(1, '\0') + utf8, SettingsEncoding::Gbk,
       gbk},
      {"empty", "", SettingsEncoding::Gbk, ""},
      {"blanks behind a BOM", bom + " \r\n", SettingsEncoding::Gbk, bom + " \r\n"},
      {"UTF-8 without BOM", utf8, SettingsEncoding::Utf8, gbk},
      {"UTF-8 with BOM", bom + utf8, SettingsEncoding::Utf8, gbk},
      {"UTF-8 with Chinese values", Utf8File("<a title=\"文章\" href=\"(.*?)\">"),
       SettingsEncoding::Utf8, SettingsFileText(chinese)},
      {"UTF-8 ends at the first zero byte", utf8 + std::string(1, '\0') + "\xFF",
       SettingsEncoding::Utf8, gbk},
      {"UTF-8 with characters GBK lacks: an emoji, U+00C0", Utf8File("(\xF0\x9F\x98\x80|\xC3\x80)"),
       SettingsEncoding::Utf8Lossy, SettingsFileText(unmappable)},
      {"UTF-8 keys, one stray byte", utf8 + "\xA3", SettingsEncoding::Unknown, utf8 + "\xA3"},
      {"no key at all", "url=http://x/", SettingsEncoding::Unknown, "url=http://x/"},
      {"UTF-16 with BOM", "\xFF\xFE\x51\x7F", SettingsEncoding::Unknown, "\xFF\xFE\x51\x7F"},
  };
  for (const auto& c : cases) {
    const DecodedSettingsFile decoded = DecodeSettingsFile(c.file);
    EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
    EXPECT_EQ(decoded.text, c.text) << c.what;
  }
  // Decoding a BOM-prefixed UTF-8 file and then parsing it gives back the whole sample.
  EXPECT_EQ(ParseSettingsText(DecodeSettingsFile(bom + utf8).text), Sample());
}

}  // namespace
}  // namespace quorvel
