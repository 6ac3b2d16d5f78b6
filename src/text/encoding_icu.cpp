// The conversions on ICU converters.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unorm2.h>

#include <memory>

#include "text/encoding_backend.h"

namespace quorvel::encoding_backend {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr conv(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setSubstChars(conv.get(), "?", 1, &status);
  return conv;
}

// ICU converters are not thread-safe; each thread keeps its own.
UConverter* ThreadConverter(const char* name, ConverterPtr& slot) {
  if (slot == nullptr) slot = OpenConverter(name);
  ucnv_reset(slot.get());
  return slot.get();
}
UConverter* Cp936() {
  thread_local ConverterPtr conv;
  return ThreadConverter("windows-936", conv);
}

std::u16string ToUtf16(UConverter* conv, std::string_view bytes, bool* ok = nullptr) {
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n) + 1, u'\0');
    status = U_ZERO_ERROR;
    ucnv_reset(conv);
    n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
  }
  if (ok != nullptr) *ok = U_SUCCESS(status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// `bytesPerUnit`: the most bytes one UTF-16 unit can become in the target charset.
std::string FromUtf16(UConverter* conv, std::u16string_view text, std::size_t bytesPerUnit) {
  std::string out(text.size() * bytesPerUnit + 2, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                    static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

std::u16string Cp936ToUtf16(std::string_view text) { return ToUtf16(Cp936(), text); }
std::string Utf16ToCp936(std::u16string_view text) { return FromUtf16(Cp936(), text, 2); }

std::optional<std::u16string> DecodeNamed(std::string_view bytes, std::string_view charset) {
  const ConverterPtr conv = OpenConverter(std::string(charset).c_str());
  if (conv == nullptr) return std::nullopt;
  bool ok = false;
  std::u16string wide = ToUtf16(conv.get(), bytes, &ok);
  if (!ok) return std::nullopt;
  return wide;
}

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

}  // namespace quorvel::encoding_backend
