#include "net/utf16.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <string>

#include "text/encoding.h"

namespace quorvel {
namespace {

// Folds each combining mark into the character before it when Unicode has a precomposed form
// for the pair, the way a composite check does; everything else is left as it is.
std::u16string ComposeMarks(std::u16string text) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return text;
  std::u16string out;
  out.reserve(text.size());
  for (char16_t unit : text) {
    if (!out.empty() && u_getCombiningClass(unit) != 0) {
      const UChar32 composed = unorm2_composePair(nfc, out.back(), unit);
      // Only a result that fits one unit can replace a base of one unit.
      if (composed >= 0 && composed <= 0xFFFF) {
        out.back() = static_cast<char16_t>(composed);
        continue;
      }
    }
    out.push_back(unit);
  }
  return out;
}

}  // namespace

Bytes TextToUtf16(std::string_view text, bool dropTerminator) {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return {};
  const std::u16string wide = Cp936ToUtf16(text);
  Bytes out;
  out.reserve(wide.size() * 2 + 2);
  for (const char16_t unit : wide) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  if (!dropTerminator) out.append(2, '\0');
  return out;
}

Text Utf16ToText(std::string_view data) {
  std::u16string wide;
  wide.reserve(data.size() / 2);
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                            static_cast<unsigned char>(data[i + 1]) << 8);
    if (unit == 0) break;
    wide.push_back(unit);
  }
  return Utf16ToCp936(ComposeMarks(std::move(wide)));
}

}  // namespace quorvel
