// The conversions on ICU converters.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unorm2.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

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

// What the converter makes of every byte and double-byte sequence of CP936 that reads as one
// character, asked once: a page then converts by table lookups, many times faster than the
// converter's own loop. 0 marks what the table cannot say (a lead byte, an unassigned pair),
// which is left to the converter.
class Cp936Table {
 public:
  Cp936Table() {
    const ConverterPtr conv = OpenConverter("windows-936");
    if (conv == nullptr) return;
    // ASCII must come through unchanged, or the table is not used at all.
    std::string ascii(0x80, '\0');
    for (std::size_t byte = 0; byte < ascii.size(); ++byte) ascii[byte] = static_cast<char>(byte);
    bool ok = false;
    ucnv_reset(conv.get());
    const std::u16string same = ToUtf16(conv.get(), ascii, &ok);
    if (!ok || same != std::u16string(ascii.begin(), ascii.end())) return;
    // The other single bytes, one at a time; 0x81-0xFE lead a pair and are never read alone.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      if (byte >= kFirstLead && byte <= kLastLead) continue;
      const char one = static_cast<char>(byte);
      single_[static_cast<std::size_t>(byte)] = One(conv.get(), std::string_view(&one, 1));
    }
    for (int lead = kFirstLead; lead <= kLastLead; ++lead) ReadLead(conv.get(), lead);
    usable_ = true;
  }

  // Converts by table from the start of `text` into `out` (room for text.size() units) until it
  // meets what the table cannot say; returns the bytes read and the units written.
  std::pair<std::size_t, std::size_t> Convert(std::string_view text, char16_t* out) const {
    if (!usable_) return {0, 0};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < size) {
      // ASCII sixteen or eight bytes at a time: most of a page is markup.
#if defined(__SSE2__)
      while (i + 16 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(chunk) != 0) break;  // a byte with its high bit set
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(chunk, zero));
        i += 16;
        o += 16;
      }
#endif
      while (i + 8 <= size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) break;
        for (std::size_t k = 0; k < 8; ++k) out[o + k] = bytes[i + k];
        i += 8;
        o += 8;
      }
      if (i == size) break;
      const unsigned char c = bytes[i];
      if (c < 0x80) {
        out[o++] = c;
        ++i;
        continue;
      }
      char16_t unit = single_[c];
      std::size_t length = 1;
      if (c >= kFirstLead && c <= kLastLead) {
        const unsigned char trail = i + 1 < size ? bytes[i + 1] : 0;
        unit = trail >= kFirstTrail && trail <= kLastTrail ? pairs_[Index(c, trail)] : 0;
        length = 2;
      }
      if (unit == 0) break;
      out[o++] = unit;
      i += length;
    }
    return {i, o};
  }

 private:
  static constexpr int kFirstLead = 0x81;
  static constexpr int kLastLead = 0xFE;
  static constexpr int kFirstTrail = 0x40;
  static constexpr int kLastTrail = 0xFE;
  static constexpr std::size_t kTrails = kLastTrail - kFirstTrail + 1;

  static std::size_t Index(int lead, int trail) {
    return static_cast<std::size_t>(lead - kFirstLead) * kTrails +
           static_cast<std::size_t>(trail - kFirstTrail);
  }

  // The converter's one unit for `bytes` when it reads them as one valid character; else 0.
  static char16_t One(UConverter* conv, std::string_view bytes) {
    bool ok = false;
    ucnv_reset(conv);
    const std::u16string unit = ToUtf16(conv, bytes, &ok);
    return ok && unit.size() == 1 ? Valid(unit[0]) : char16_t{0};
  }

  // All pairs of one lead byte in one call; a lead whose pairs do not each come out as one unit
  // is asked pair by pair.
  void ReadLead(UConverter* conv, int lead) {
    std::array<char, kTrails * 2> in{};
    std::array<UChar, kTrails * 2> units{};
    std::array<int32_t, kTrails * 2> offsets{};
    for (std::size_t k = 0; k < kTrails; ++k) {
      in[2 * k] = static_cast<char>(lead);
      in[2 * k + 1] = static_cast<char>(kFirstTrail + static_cast<int>(k));
    }
    ucnv_reset(conv);
    const char* source = in.data();
    UChar* target = units.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(conv, &target, units.data() + units.size(), &source, in.data() + in.size(),
                   offsets.data(), true, &status);
    const auto written = static_cast<std::size_t>(target - units.data());
    bool regular = U_SUCCESS(status) && written == kTrails;
    for (std::size_t k = 0; regular && k < kTrails; ++k) {
      regular = offsets[k] == static_cast<int32_t>(2 * k);
    }
    for (std::size_t k = 0; k < kTrails; ++k) {
      const int trail = kFirstTrail + static_cast<int>(k);
      char16_t unit = 0;
      if (trail == 0x7F) {
        unit = 0;  // no trail byte: the converter says what it makes of the two
      } else if (regular) {
        unit = Valid(units[k]);
      } else {
        const std::array<char, 2> pair = {static_cast<char>(lead), static_cast<char>(trail)};
        unit = One(conv, std::string_view(pair.data(), pair.size()));
      }
      pairs_[Index(lead, trail)] = unit;
    }
  }

  static char16_t Valid(UChar unit) {
    return unit == u'\uFFFD' || unit == u'\x1A' ? char16_t{0} : static_cast<char16_t>(unit);
  }

  bool usable_ = false;
  std::array<char16_t, 0x100> single_{};
  std::array<char16_t, (kLastLead - kFirstLead + 1) * kTrails> pairs_{};
};

}  // namespace

std::u16string Cp936ToUtf16(std::string_view text) {
  static const Cp936Table table;
  std::u16string out(text.size(), u'\0');
  const auto [done, written] = table.Convert(text, out.data());
  out.resize(written);
  if (done == text.size()) return out;
  // The rest, from the first byte the table cannot say, goes through the converter: CP936 has no
  // shift states, so starting it at a character boundary reads the rest as a whole-text run does.
  bool ok = false;
  const std::u16string rest = ToUtf16(Cp936(), text.substr(done), &ok);
  if (!ok) return {};
  return out + rest;
}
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
