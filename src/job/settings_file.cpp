/*
 * Writes and reads the settings file by searching for each key's "key='" marker and the shared end
 * marker. The markers are built once, in GBK, from kSettingKeys. Parsing looks up each value on
 * its own, so the order of records in the file does not matter. Decoding chooses a reading: any
 * GBK key means GBK, blank text counts as GBK too, and otherwise valid UTF-8 holding a UTF-8 key
 * is converted to GBK for parsing, with its UTF-8 values kept beside it.
 */
#include "job/settings_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "text/encoding.h"
#include "text/extract.h"
#include "text/text_search.h"
#include "text/utf8.h"

namespace quorvel {
namespace {

static_assert(NamesEverySettingOnce(kSettingKeys), "every Settings field needs one row");

// No key may be another's or end like another: its "key='" would be found inside the other's.
constexpr bool KeysStandApart() {
  // ends_with covers equality too, but &a != &b skips a row compared with itself. So two rows with
  // the same key fail, and so does a key that ends another, such as a key "域名" beside "主域名".
  for (const SettingKey& a : kSettingKeys) {
    for (const SettingKey& b : kSettingKeys) {
      if (&a != &b && a.key.ends_with(b.key)) return false;
    }
  }
  return true;
}
static_assert(KeysStandApart());

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A row's start marker "key='", in UTF-8 and in GBK.
struct Record {
  Text Settings::*field;
  std::string utf8Start;
  Text start;
};

struct Markers {
  // Each key's marker is kept in UTF-8 for DecodeSettingsFile's byte searches and in GBK for
  // writing and parsing.
  std::array<Record, kSettingKeys.size()> records = [] {
    std::array<Record, kSettingKeys.size()> made{};
    std::transform(kSettingKeys.begin(), kSettingKeys.end(), made.begin(), [](SettingKey row) {
      std::string utf8 = std::string(row.key) + "='";
      Text gbk = Gbk(utf8);
      return Record{.field = row.field, .utf8Start = std::move(utf8), .start = std::move(gbk)};
    });
    return made;
  }();
  // A value ends at an apostrophe followed by a full-width semicolon, so it may hold a lone
  // apostrophe or an ASCII semicolon, but not that pair.
  Text end = Gbk("'；");
};

const Markers& M() {
  // A function-local static, built on the first call with initialisation that C++ makes
  // thread-safe, so the Gbk conversions run once.
  static const Markers markers;
  return markers;
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

Text SettingsFileText(const Settings& s) {
  const Markers& m = M();
  Text text;
  std::string_view separator;
  for (const Record& r : m.records) {
    // The separator is empty for the first record, so the text has no leading CR LF and none after
    // the last record.
    text += separator;
    text += r.start;
    text += s.*r.field;
    text += m.end;
    separator = "\r\n";
  }
  return text;
}

Settings ParseSettingsText(const Text& text) {
  const Markers& m = M();
  Settings s;
  // Every field is assigned from its own search, so a key missing from the text leaves that field
  // at what ExtractBetween returns, not at a value from an earlier file.
  for (const Record& r : m.records) s.*r.field = ExtractBetween(text, r.start, m.end);
  return s;
}

DecodedSettingsFile DecodeSettingsFile(const Bytes& fileBytes) {
  const Text text = TextFromBytes(fileBytes);
  const auto& records = M().records;
  // The GBK test comes first, so a file holding any GBK key is read as GBK. This holds even when
  // its bytes are also valid UTF-8.
  if (std::any_of(records.begin(), records.end(),
                  [&](const Record& r) { return ContainsText(text, r.start); })) {
    return {.encoding = SettingsEncoding::Gbk, .text = text};
  }
  std::string_view utf8 = text;
  // The byte-order mark is dropped only for the UTF-8 reading; the text returned on the GBK and
  // Unknown paths keeps its bytes as they were.
  if (utf8.starts_with(kUtf8ByteOrderMark)) utf8.remove_prefix(kUtf8ByteOrderMark.size());
  // An empty file, or one holding only a BOM and whitespace, counts as GBK, and parsing it gives
  // every setting empty.
  if (IsBlank(utf8)) return {.encoding = SettingsEncoding::Gbk, .text = text};
  const bool holdsKey = std::any_of(records.begin(), records.end(), [&](const Record& r) {
    return utf8.find(r.utf8Start) != std::string_view::npos;
  });
  // No UTF-8 key, or bytes that are not valid UTF-8: the raw text is returned marked Unknown, with
  // utf8Values left empty.
  if (!holdsKey || !IsUtf8(utf8)) {
    return {.encoding = SettingsEncoding::Unknown, .text = text};
  }
  Text gbk = Utf8ToCp936(utf8);
  // A character GBK lacks became "?", so the text no longer converts back.
  const bool lossless = Cp936ToUtf8(gbk) == utf8;
  // Byte searches: the CP936 routines would read UTF-8's bytes as lead and trail bytes.
  Settings utf8Values;
  for (const Record& r : records) {
    const std::size_t start = utf8.find(r.utf8Start);
    if (start == std::string_view::npos) continue;
    const std::string_view rest = utf8.substr(start + r.utf8Start.size());
    // When no "'；" follows, find gives npos and the value runs to the end of the text.
    utf8Values.*r.field = Text(rest.substr(0, rest.find("'；")));
  }
  // Lossless if the round trip back to UTF-8 reproduces the input exactly; any character that
  // became "?" marks it Utf8Lossy.
  return {.encoding = lossless ? SettingsEncoding::Utf8 : SettingsEncoding::Utf8Lossy,
          .text = std::move(gbk),
          .utf8Values = std::move(utf8Values)};
}

}  // namespace quorvel
