// info.ini as any editor may leave it: GBK files load byte for byte, UTF-8 only when no GBK key
// is there and the file is well-formed, and whatever was loaded saves to a file that loads as
// the program's own GBK again; the same file saved by an editor as UTF-8 loads the same settings.
// A UTF-8 file's values as written are UTF-8, and only a file that lost characters holds one
// that CP936 lacks a character of.
#include <cstdint>

#include "fuzz_texts.h"
#include "job/settings_file.h"
#include "text/encoding.h"
#include "text/text_search.h"
#include "text/utf8.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Flag: a byte-order mark before the UTF-8 form; then the file, zero bytes included.
  const fuzz::FuzzTexts in(data, size, 1, 1);
  const bool byteOrderMark = (in.Flag(0) & 1) != 0;
  const Bytes file(in.Text(0));
  const Text text = TextFromBytes(file);

  const DecodedSettingsFile decoded = DecodeSettingsFile(file);
  FUZZ_CHECK(decoded.text.find('\0') == Text::npos);
  std::string_view utf8 = text;
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  switch (decoded.encoding) {
    case SettingsEncoding::Gbk:
    case SettingsEncoding::Unknown:
      FUZZ_CHECK(decoded.text == text);
      break;
    case SettingsEncoding::Utf8:
      FUZZ_CHECK(IsUtf8(utf8) && Cp936ToUtf8(decoded.text) == utf8);
      break;
    case SettingsEncoding::Utf8Lossy:
      FUZZ_CHECK(IsUtf8(utf8) && Cp936ToUtf8(decoded.text) != utf8);
      break;
  }
  bool lost = false;
  for (const SettingKey& row : kSettingKeys) {
    const Text& value = decoded.utf8Values.*row.field;
    if (decoded.encoding == SettingsEncoding::Gbk ||
        decoded.encoding == SettingsEncoding::Unknown) {
      FUZZ_CHECK(value.empty());
    }
    FUZZ_CHECK(IsUtf8(value));
    lost = lost || FirstCharacterCp936Lacks(value).has_value();
  }
  if (lost) FUZZ_CHECK(decoded.encoding == SettingsEncoding::Utf8Lossy);
  static const Text kFirstKey = Gbk("网址='");
  static const Text kLastKey = Gbk("采集='");
  if (ContainsText(text, kFirstKey) || ContainsText(text, kLastKey)) {
    FUZZ_CHECK(decoded.encoding == SettingsEncoding::Gbk);
  }

  const Settings loaded = ParseSettingsText(decoded.text);
  const Text saved = SettingsFileText(loaded);
  const DecodedSettingsFile again = DecodeSettingsFile(saved);
  FUZZ_CHECK(again.encoding == SettingsEncoding::Gbk && again.text == saved);
  FUZZ_CHECK(ParseSettingsText(saved).collectUrl == loaded.collectUrl);

  // An editor that opens the saved file and saves it as UTF-8 changes nothing the program reads,
  // as long as the file was valid GBK to begin with.
  const std::string asUtf8 = Cp936ToUtf8(saved);
  if (Utf8ToCp936(asUtf8) == saved) {
    const DecodedSettingsFile edited =
        DecodeSettingsFile((byteOrderMark ? "\xEF\xBB\xBF" : "") + asUtf8);
    FUZZ_CHECK(edited.encoding == SettingsEncoding::Utf8);
    FUZZ_CHECK(ParseSettingsText(edited.text) == ParseSettingsText(saved));
  }
  return 0;
}
