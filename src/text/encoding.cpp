#include "text/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>

namespace quorvel {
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

// ICU converters are not thread-safe; each thread keeps its own CP936 converter.
UConverter* Cp936() {
  thread_local ConverterPtr conv = OpenConverter("windows-936");
  ucnv_reset(conv.get());
  return conv.get();
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

Text FromUtf16(UConverter* conv, std::u16string_view text) {
  // A CP936 character is at most two bytes for every UTF-16 unit.
  Text out(text.size() * 2 + 2, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                    static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  thread_local ConverterPtr conv = OpenConverter("UTF-8");
  ucnv_reset(conv.get());
  return ToUtf16(conv.get(), utf8);
}

}  // namespace

std::u16string Cp936ToUtf16(std::string_view text) {
  if (IsAscii(text)) return std::u16string(text.begin(), text.end());
  return ToUtf16(Cp936(), text);
}

Text Utf16ToCp936(std::u16string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    Text out(text.size(), '\0');
    std::transform(text.begin(), text.end(), out.begin(),
                   [](char16_t c) { return static_cast<char>(c); });
    return out;
  }
  return FromUtf16(Cp936(), text);
}

std::string Cp936ToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  const std::u16string wide = Cp936ToUtf16(text);
  thread_local ConverterPtr conv = OpenConverter("UTF-8");
  ucnv_reset(conv.get());
  std::string out(wide.size() * 3 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                                    wide.data(), static_cast<int32_t>(wide.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

Text Utf8ToCp936(std::string_view utf8) {
  if (IsAscii(utf8)) return Text(utf8);
  return Utf16ToCp936(Utf8ToUtf16(utf8));
}

std::optional<Text> DecodeToCp936(std::string_view bytes, std::string_view charset) {
  const ConverterPtr conv = OpenConverter(std::string(charset).c_str());
  if (conv == nullptr) return std::nullopt;
  bool ok = false;
  const std::u16string wide = ToUtf16(conv.get(), bytes, &ok);
  if (!ok) return std::nullopt;
  return Utf16ToCp936(wide);
}

}  // namespace quorvel
