#pragma once
// The program's numbers are doubles: compared with a tolerance of 1e-7, rounded half away from
// zero, shown with at most 13 significant digits.
#include <string_view>

#include "text/text.h"

namespace quorvel {

inline constexpr double kNumberTolerance = 1e-7;

inline bool NumbersEqual(double a, double b) {
  return a - b <= kNumberTolerance && b - a <= kNumberTolerance;
}
inline bool NumberGreater(double a, double b) { return a - b > kNumberTolerance; }

// Rounds to `decimals` places, halves away from zero.
double RoundHalfAway(double value, int decimals = 0);

// "%.13g": at most 13 significant digits, no trailing zeros.
Text FormatNumber(double value);

// Full-width characters become ASCII first; then the leading decimal number is read (blanks
// skipped, optional sign, digits, decimal point, exponent). No number at the start gives 0.
double TextToNumber(std::string_view text);

// Full-width forms (A3 xx in CP936, and the full-width space A1 A1) turned into their ASCII forms.
Text FullWidthToAscii(std::string_view text);

}  // namespace quorvel
