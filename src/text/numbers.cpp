#include "text/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace quorvel {

double RoundHalfAway(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Scaling goes through a 15-digit decimal text so that 0.145 (stored as 0.14499999…) rounds
  // as written. to_chars and from_chars ignore the process locale, which Qt sets from the user.
  char buf[64];
  const auto printed =
      std::to_chars(buf, buf + sizeof buf, value * scale, std::chars_format::general, 15);
  double scaled = value * scale;
  std::from_chars(buf, printed.ptr, scaled);
  return std::round(scaled) / scale;
}

Text FormatNumber(double value) {
  if (value == 0.0) return "0";  // also turns -0 into "0"
  char buf[64];
  const auto printed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 13);
  return Text(buf, printed.ptr);
}

Text FullWidthToAscii(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLength(text, i);
    if (len == 2) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
        // GBK row A3 holds the full-width forms of ASCII 0x21..0x7E in order.
        out.push_back(static_cast<char>(trail - 0xA1 + 0x21));
      } else if (lead == 0xA1 && trail == 0xA1) {
        out.push_back(' ');
      } else {
        out.append(text.substr(i, 2));
      }
    } else {
      out.push_back(text[i]);
    }
    i += len;
  }
  return out;
}

double TextToNumber(std::string_view text) {
  const Text ascii = FullWidthToAscii(text);
  // strtod would also accept hex, "inf" and "nan"; only a plain decimal number counts here.
  std::size_t i = 0;
  while (i < ascii.size() && (ascii[i] == ' ' || ascii[i] == '\t')) ++i;
  const std::size_t begin = i;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) ++i, ++digits;
  if (i < ascii.size() && ascii[i] == '.') {
    ++i;
    while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < ascii.size() && (ascii[j] == '+' || ascii[j] == '-')) ++j;
    if (j < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[j]))) {
      while (j < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[j]))) ++j;
      i = j;
    }
  }
  const char* first = ascii.data() + begin;
  const bool negative = *first == '-';
  if (*first == '+' || *first == '-') ++first;  // from_chars takes no sign of its own but '-'
  double value = 0.0;
  const auto parsed = std::from_chars(first, ascii.data() + i, value);
  if (parsed.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

}  // namespace quorvel
