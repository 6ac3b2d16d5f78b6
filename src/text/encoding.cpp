#include "text/encoding.h"

#include <algorithm>

#include "text/encoding_backend.h"
#include "text/text_search.h"
#include "text/utf8.h"

namespace quorvel {
namespace {

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

std::string Narrow(std::u16string_view ascii) {
  std::string out(ascii.size(), '\0');
  std::transform(ascii.begin(), ascii.end(), out.begin(),
                 [](char16_t c) { return static_cast<char>(c); });
  return out;
}

// UTF-8 pages take the one codec both systems share.
bool IsUtf8Name(std::string_view charset) {
  const Text lower = AsciiLower(charset);
  return lower == "utf-8" || lower == "utf8";
}

}  // namespace

// Pure ASCII is the same in every one of these charsets; most texts (addresses, replies) are.
std::u16string Cp936ToUtf16(std::string_view text) {
  if (IsAscii(text)) return std::u16string(text.begin(), text.end());
  return encoding_backend::Cp936ToUtf16(text);
}

Text Utf16ToCp936(std::u16string_view text) {
  if (IsAscii(text)) return Narrow(text);
  return encoding_backend::Utf16ToCp936(text);
}

std::string Cp936ToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return Utf16ToUtf8(encoding_backend::Cp936ToUtf16(text));
}

Text Utf8ToCp936(std::string_view utf8) {
  if (IsAscii(utf8)) return Text(utf8);
  return Utf16ToCp936(Utf8ToUtf16(utf8));
}

std::optional<Text> DecodeToCp936(std::string_view bytes, std::string_view charset) {
  if (IsUtf8Name(charset)) return Utf16ToCp936(Utf8ToUtf16(bytes));
  std::optional<std::u16string> wide = encoding_backend::DecodeNamed(bytes, charset);
  if (!wide) return std::nullopt;
  return Utf16ToCp936(*wide);
}

Text Cp936FromArgument(std::string_view argument) {
  return IsUtf8(argument) ? Utf8ToCp936(argument) : Text(argument);
}

}  // namespace quorvel
