// CP936 from pages and settings files, and UTF-16 to CP936: the build-time tables convert every
// input exactly as ICU's windows-936 converter they were made from (set up with "?" for what
// CP936 lacks), and never read past the end.
#include <unicode/ucnv.h>

#include <cstdint>
#include <string>

#include "fuzz_texts.h"
#include "text/encoding_backend.h"

using namespace quorvel;

namespace {

UConverter* Converter() {
  static UConverter* const conv = [] {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* opened = ucnv_open("windows-936", &status);
    ucnv_setSubstChars(opened, "?", 1, &status);
    FUZZ_CHECK(U_SUCCESS(status));
    return opened;
  }();
  ucnv_reset(conv);
  return conv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzTexts in(data, size, 0, 1);
  const std::string_view bytes = in.Text(0);

  std::u16string wide(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t units = ucnv_toUChars(Converter(), wide.data(), static_cast<int32_t>(wide.size()),
                                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  FUZZ_CHECK(U_SUCCESS(status));
  wide.resize(static_cast<std::size_t>(units));
  FUZZ_CHECK(encoding_backend::Cp936ToUtf16(bytes) == wide);

  // The same bytes read as UTF-16 units (unpaired surrogates and all).
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::string narrow(text.size() * 2 + 2, '\0');
  status = U_ZERO_ERROR;
  const int32_t length =
      ucnv_fromUChars(Converter(), narrow.data(), static_cast<int32_t>(narrow.size()), text.data(),
                      static_cast<int32_t>(text.size()), &status);
  FUZZ_CHECK(U_SUCCESS(status));
  narrow.resize(static_cast<std::size_t>(length));
  FUZZ_CHECK(encoding_backend::Utf16ToCp936(text) == narrow);
  return 0;
}
