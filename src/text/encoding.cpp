/*
 * Converts between CP936, UTF-16 and UTF-8, and decodes named charsets into CP936 or UTF-8. The
 * four plain CP936 conversions first check for pure ASCII and copy or widen it byte for byte,
 * since ASCII is the same in every one of these charsets; only other text reaches
 * encoding_backend. DecodeToUtf8 sends UTF-8, the GBK family and the two explicit UTF-16 names
 * around DecodeNamed before handing it the rest. FirstCharacterCp936Lacks depends on Utf16ToCp936
 * and Cp936ToUtf16 returning the same character for everything CP936 has.
 */
#include "text/encoding.h"

#include <algorithm>
#include <array>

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

// Keeps only the low byte of each unit, so it is exact only for input that IsAscii has accepted,
// which is the only way it is reached.
std::string Narrow(std::u16string_view ascii) {
  std::string out(ascii.size(), '\0');
  std::transform(ascii.begin(), ascii.end(), out.begin(),
                 [](char16_t c) { return static_cast<char>(c); });
  return out;
}

// UTF-8 pages take the one codec both systems share.
bool IsUtf8Name(std::string_view charset) {
  // AsciiLower makes the match ignore letter case, so "UTF-8" and "Utf8" are taken too.
  const Text lower = AsciiLower(charset);
  return lower == "utf-8" || lower == "utf8";
}

// Names that resolve to GB2312 or EUC-CN in the IANA registry and in ICU, whose strict tables
// would turn every GBK-only character of such a page into "?".
constexpr std::array<std::string_view, 18> kGbkFamily = {
    "gb2312",    "gb_2312-80", "gb231280", "gb2312-80",       "csgb2312", "csgb231280",
    "gbk",       "x-gbk",      "cp936",    "ms936",           "gb_2312",  "windows-936",
    "iso-ir-58", "chinese",    "cn-gb",    "csiso58gb231280", "euc-cn",   "x-euc-cn"};

// UTF-16 is read here rather than by the system's converter: Windows' converter knows other
// names for it.
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  // An odd byte count leaves the last byte out of the loop and marks it after conversion: five
  // bytes give two units plus U+FFFD.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    // Little-endian "41 00" gives 0x0041; big-endian "4E 2D" gives 0x4E2D.
    units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  std::string utf8 = Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) utf8 += "\xEF\xBF\xBD";  // half a unit at the end
  return utf8;
}

}  // namespace

// Pure ASCII is the same in every one of these charsets; most texts (addresses, replies) are.
std::u16string Cp936ToUtf16(std::string_view text) {
  // Each byte 0x00..0x7F becomes the unit of the same value.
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
  // A UTF-8 name never reaches DecodeNamed, so it never yields nothing.
  if (IsUtf8Name(charset)) return Utf16ToCp936(Utf8ToUtf16(bytes));
  std::optional<std::u16string> wide = encoding_backend::DecodeNamed(bytes, charset);
  if (!wide) return std::nullopt;
  return Utf16ToCp936(*wide);
}

bool IsGbkFamily(std::string_view charset) {
  const Text lower = AsciiLower(charset);
  return std::find(kGbkFamily.begin(), kGbkFamily.end(), lower) != kGbkFamily.end();
}

std::optional<std::string> DecodeToUtf8(std::string_view bytes, std::string_view charset) {
  if (IsUtf8Name(charset)) {
    // Valid UTF-8 is returned as it is; otherwise the round trip through UTF-16 rewrites the
    // malformed sequences so the result is well-formed.
    if (IsUtf8(bytes)) return std::string(bytes);
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
  }
  // Checked before DecodeNamed so these names read through the CP936 tables and not a strict
  // GB2312 table.
  if (IsGbkFamily(charset)) return Cp936ToUtf8(bytes);
  const Text lower = AsciiLower(charset);
  // Only these two exact names; plain "utf-16" goes to DecodeNamed.
  if (lower == "utf-16le") return Utf16BytesToUtf8(bytes, false);
  if (lower == "utf-16be") return Utf16BytesToUtf8(bytes, true);
  std::optional<std::u16string> wide = encoding_backend::DecodeNamed(bytes, charset);
  if (!wide) return std::nullopt;
  return Utf16ToUtf8(*wide);
}

Text Cp936FromArgument(std::string_view argument) {
  // Pure ASCII is valid UTF-8, and Utf8ToCp936 copies it unchanged.
  return IsUtf8(argument) ? Utf8ToCp936(argument) : Text(argument);
}

std::optional<char32_t> FirstCharacterCp936Lacks(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  // Steps one character at a time: a high surrogate followed by a low one is taken as a pair, and
  // any other unit, an unpaired surrogate too, is taken alone.
  for (std::size_t i = 0; i < wide.size();) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                      wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    const std::u16string_view one = std::u16string_view(wide).substr(i, pair ? 2 : 1);
    // A character that becomes "?" reads back as "?", and one that is dropped reads back as
    // nothing; either way it differs. "?" itself round-trips.
    if (Cp936ToUtf16(Utf16ToCp936(one)) != one) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return pair ? 0x10000 + ((char32_t{one[0]} - 0xD800) << 10) + (char32_t{one[1]} - 0xDC00)
                  : char32_t{one[0]};
    }
    i += one.size();
  }
  return std::nullopt;
}

std::string CodePointName(char32_t codePoint) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string digits;
  // Runs while digits remain or fewer than four are written: 0xE9 gives "00E9", 0x1F600 gives
  // "1F600", and 0 gives "0000".
  for (char32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), kHex[rest & 0xF]);
  }
  return "U+" + digits;
}

}  // namespace quorvel
