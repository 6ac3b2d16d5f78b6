// UTF-8 from pages, replies and settings files: decoding never fails or reads past the end, valid
// UTF-8 comes back byte for byte (and only it is called valid), and a decoded text encodes and
// decodes to itself.
#include <cstdint>

#include "fuzz_texts.h"
#include "text/utf8.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzTexts in(data, size, 0, 1);
  const std::string_view bytes = in.Text(0);
  const std::u16string wide = Utf8ToUtf16(bytes);
  FUZZ_CHECK(wide.size() <= bytes.size());
  const std::string again = Utf16ToUtf8(wide);
  FUZZ_CHECK(Utf8ToUtf16(again) == wide);
  if (wide.find(u'\uFFFD') == std::u16string::npos) FUZZ_CHECK(again == bytes);
  // Well-formed exactly when decoding and encoding again gives the same bytes.
  FUZZ_CHECK(IsUtf8(bytes) == (again == bytes));
  // UTF-16 from anywhere (unpaired surrogates included) always gives valid UTF-8.
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  const std::string encoded = Utf16ToUtf8(units);
  FUZZ_CHECK(Utf8ToUtf16(encoded).find(u'\uFFFD') == std::u16string::npos ||
             units.find(u'\uFFFD') != std::u16string::npos);
  return 0;
}
