// UTS #46 through the system's IdnToAscii and IdnToNameprepUnicode (normaliz.dll before
// Windows 8, kernel32 since). What Windows versions (and Wine) do not all do alike is done here
// per label, so every system gives ICU's result: the deviation characters ß and ς are kept
// (non-transitional; IDNA 2003 made them "ss" and "σ"), a punycode label must decode to a name
// that maps to it again, and the joiners U+200C/U+200D, which only some scripts may hold after a
// virama, are refused.
#include <windows.h>
#include <winnls.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "text/idna.h"
#include "text/utf8.h"

namespace quorvel {
namespace {

using Label = std::u32string;

// Punycode (RFC 3492) with its fixed parameters.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;

// Bias adaptation: delta is divided by 700 on the first number written and by 2 after, grown by
// delta/points, then divided by 35 until it is 455 or less, adding 36 to k each time. Example:
// delta 1000, points 1, first: 1000/700 = 1, plus 1 gives 2, no division, 36*2/(2+38) = 1.
std::uint32_t Adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// The threshold is k - bias clamped to 1..26; with bias 72, k 36 and 72 give 1 and k 108 gives 26.
std::uint32_t Threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

// 0..25 become a..z and 26..35 become 0..9; the encoder only passes values below 36.
char Digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// The ASCII code points are copied first, then '-' if there were any. Each pass finds the smallest
// code point m at or above n, adds (m-n)*(handled+1) to delta, walks the label counting smaller
// code points and writes delta as digits at every occurrence of m. The result has no "xn--"
// prefix, and nothing comes back when delta passes 32 bits.
std::optional<std::string> PunycodeEncode(const Label& input) {
  std::string out;
  for (const char32_t c : input) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const auto basic = static_cast<std::uint32_t>(out.size());
  if (basic > 0) out += '-';
  std::uint32_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint32_t bias = kInitialBias;
  for (std::uint32_t handled = basic; handled < input.size();) {
    std::uint32_t m = UINT32_MAX;
    for (const char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    // delta is 64 bits so this product can be checked against UINT32_MAX below instead of
    // wrapping.
    delta += std::uint64_t{m - n} * (handled + 1);
    n = m;
    for (const char32_t c : input) {
      if (c < n) ++delta;
      if (delta > UINT32_MAX) return std::nullopt;
      if (c != n) continue;
      auto q = static_cast<std::uint32_t>(delta);
      // q is written least significant digit first: a digit at or above the threshold t says more
      // follow, one below t ends the number.
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = Threshold(k, bias);
        if (q < t) break;
        out += Digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += Digit(q);
      // The bias for the next number depends on this delta, how many code points are now placed,
      // and whether this was the first number.
      bias = Adapt(static_cast<std::uint32_t>(delta), handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    // After a pass delta counts one past the last position and n moves above m, so the next pass
    // looks only at larger code points.
    ++delta;
    ++n;
  }
  return out;
}

// The inverse of PunycodeEncode for the part after "xn--": bytes before the last '-' are the basic
// code points, and each digit group gives a number i from which the next code point and its
// insertion index follow. Only a-z and 0-9 are digits; any other byte, a group cut short, 32-bit
// overflow, a code point past U+10FFFF or a surrogate gives nothing.
std::optional<Label> PunycodeDecode(std::string_view input) {
  Label out;
  const std::size_t dash = input.rfind('-');
  std::size_t in = 0;
  if (dash != std::string_view::npos) {
    for (const char c : input.substr(0, dash)) out += static_cast<char32_t>(c);
    in = dash + 1;
  }
  std::uint32_t n = kInitialN;
  std::uint64_t i = 0;
  std::uint32_t bias = kInitialBias;
  while (in < input.size()) {
    const std::uint64_t oldI = i;
    std::uint64_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const char c = input[in++];
      std::uint32_t digit = 0;
      if (c >= 'a' && c <= 'z') {
        digit = static_cast<std::uint32_t>(c - 'a');
      } else if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0') + 26;
      } else {
        return std::nullopt;
      }
      i += digit * w;
      if (i > UINT32_MAX) return std::nullopt;
      const std::uint32_t t = Threshold(k, bias);
      if (digit < t) break;
      w *= kBase - t;
      if (w > UINT32_MAX) return std::nullopt;
    }
    // points is the length the label will have once this code point is inserted.
    const auto points = static_cast<std::uint32_t>(out.size() + 1);
    bias = Adapt(static_cast<std::uint32_t>(i - oldI), points, oldI == 0);
    // i / points is how far n moves; it is checked before the addition so n cannot wrap. Example:
    // output of length 2, i 7, points 3: n grows by 2 and the code point goes in at index 1.
    if (i / points > 0x10FFFF - n) return std::nullopt;
    n += static_cast<std::uint32_t>(i / points);
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

// Code points from U+10000 become a surrogate pair; U+1F600 gives 0xD83D then 0xDE00.
std::u16string Utf16Of(const Label& label) {
  std::u16string out;
  for (const char32_t c : label) {
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// A high surrogate followed by a low one becomes one code point; a lone surrogate is kept as its
// own value.
Label LabelOf(std::u16string_view text) {
  Label out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out += static_cast<char32_t>(unit);
    }
  }
  return out;
}

using IdnCall = int(WINAPI*)(DWORD, LPCWSTR, int, LPWSTR, int);

// The system call runs twice, first without a buffer to learn the length, then into a buffer of
// that size, with no flags; a failure or a different second length gives nothing. Empty text comes
// back without a call.
std::optional<std::u16string> Call(IdnCall call, const std::u16string& text) {
  if (text.empty()) return text;
  const auto* in = reinterpret_cast<const wchar_t*>(text.data());
  const int inLength = static_cast<int>(text.size());
  const int length = call(0, in, inLength, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  if (call(0, in, inLength, reinterpret_cast<wchar_t*>(out.data()), length) != length) {
    return std::nullopt;
  }
  return out;
}

bool IsAsciiLabel(const Label& label) {
  return std::all_of(label.begin(), label.end(), [](char32_t c) { return c < 0x80; });
}

// A-Z is lower-cased; any unit at or above 0x80 empties the whole result, which LabelToAscii reads
// as failure.
std::string AsciiText(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) {
    if (unit >= 0x80) return {};
    out += static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit);
  }
  return out;
}

bool IsDeviation(char32_t c) { return c == U'\u00DF' || c == U'\u03C2'; }

std::optional<std::string> LabelToAscii(const Label& label, bool fromPunycode);

// A label with ß or ς: the pieces between them mapped, the label then encoded here, since
// IDNA 2003 mappings would make the deviation characters "ss" and "σ".
std::optional<std::string> DeviationLabelToAscii(const Label& label) {
  Label mapped;
  Label piece;
  // Each run between deviation characters goes through nameprep, and the nameprep output must also
  // convert to ASCII; that ASCII is discarded and the nameprep text is what enters the label.
  // Example: "Straße" gives the runs "Stra" and "e", lowered by nameprep, with ß kept between
  // them.
  const auto flush = [&]() -> bool {
    if (piece.empty()) return true;
    const std::optional<std::u16string> prepared = Call(&IdnToNameprepUnicode, Utf16Of(piece));
    if (!prepared || !Call(&IdnToAscii, *prepared)) return false;
    mapped += LabelOf(*prepared);
    piece.clear();
    return true;
  };
  for (const char32_t c : label) {
    if (!IsDeviation(c)) {
      piece += c;
      continue;
    }
    if (!flush()) return std::nullopt;
    mapped += c;
  }
  if (!flush()) return std::nullopt;
  // mapped always holds ß or ς here, so the label is punycode and gets the "xn--" prefix.
  const std::optional<std::string> encoded = PunycodeEncode(mapped);
  if (!encoded) return std::nullopt;
  return "xn--" + *encoded;
}

// One label at a time: empty stays empty, a joiner refuses the whole name, ASCII labels are
// lower-cased and an "xn--" one is checked by a round trip, labels with ß or ς take the hand-made
// path, and the rest go to IdnToAscii.
std::optional<std::string> LabelToAscii(const Label& label, bool fromPunycode) {
  if (label.empty()) return std::string();
  if (std::any_of(label.begin(), label.end(),
                  [](char32_t c) { return c == U'\u200C' || c == U'\u200D'; })) {
    return std::nullopt;
  }
  if (IsAsciiLabel(label)) {
    std::string ascii = AsciiText(Utf16Of(label));
    if (fromPunycode) return std::nullopt;  // a punycode label that stands for plain ASCII
    if (!ascii.starts_with("xn--")) return ascii;
    // Accepted only when it is what its own decoding maps to.
    const std::optional<Label> decoded = PunycodeDecode(std::string_view(ascii).substr(4));
    if (!decoded || decoded->empty()) return std::nullopt;
    // The decoded label goes through the same steps with fromPunycode set, so one that decodes to
    // plain ASCII, holds a joiner or maps back to other text fails. Example: "xn--Bcher-kva"
    // lowers to "xn--bcher-kva", decodes to "bücher", which must encode to that same text.
    const std::optional<std::string> again = LabelToAscii(*decoded, true);
    if (!again || *again != ascii) return std::nullopt;
    return ascii;
  }
  if (std::any_of(label.begin(), label.end(), IsDeviation)) return DeviationLabelToAscii(label);
  const std::optional<std::u16string> ascii = Call(&IdnToAscii, Utf16Of(label));
  if (!ascii) return std::nullopt;
  std::string out = AsciiText(*ascii);
  // An empty result means the system left a unit that is not ASCII.
  if (out.empty()) return std::nullopt;
  return out;
}

// The ideographic full stop and the full-width and halfwidth full stops split labels as '.' does;
// the output joins labels with '.' only.
bool IsLabelSeparator(char16_t c) {
  return c == u'.' || c == u'\u3002' || c == u'\uFF0E' || c == u'\uFF61';
}

}  // namespace

std::optional<std::string> IdnaToAscii(std::string_view host) {
  if (host.empty() || host.size() > INT_MAX / 4) return std::nullopt;
  const std::u16string wide = Utf8ToUtf16(host);
  std::string out;
  std::size_t start = 0;
  // i runs one past the end so the last label is converted too; a trailing separator gives an
  // empty last label and so a trailing '.'.
  for (std::size_t i = 0; i <= wide.size(); ++i) {
    if (i < wide.size() && !IsLabelSeparator(wide[i])) continue;
    const std::optional<std::string> label =
        LabelToAscii(LabelOf(std::u16string_view(wide).substr(start, i - start)), false);
    if (!label) return std::nullopt;
    if (start > 0) out += '.';
    out += *label;
    start = i + 1;
  }
  return out;
}

}  // namespace quorvel
