// The conversions on ICU converters; CP936 by tables made from ICU's converter at build time.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unorm2.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <memory>

#include "text/cp936_tables.h"
#include "text/encoding_backend.h"

namespace quorvel::encoding_backend {
namespace {

// Lets unique_ptr close the converter on every return path of DecodeNamed.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Null for a name ICU cannot open. The "?" substitution makes unmappable bytes match what the
// CP936 tables give.
ConverterPtr OpenConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr conv(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setSubstChars(conv.get(), "?", 1, &status);
  return conv;
}

std::u16string ToUtf16(UConverter* conv, std::string_view bytes, bool* ok = nullptr) {
  // The extra unit leaves room for the terminator ucnv_toUChars writes when it fits. After an
  // overflow, n is the length it needs, and the converter is reset before the retry so no state
  // from the failed call carries over.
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
  // DecodeNamed turns this empty result into nothing through `ok`.
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// CP936 by the tables written from ICU's windows-936 converter at build time, so the converter
// (about a megabyte of data) is not opened for the program's own texts.
std::size_t Cp936Decode(std::string_view text, char16_t* out) {
  // `out` must hold text.size() units. Every path writes at most one unit per byte it consumes, so
  // o never passes i.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < size) {
    // ASCII sixteen or eight bytes at a time: most of a page is markup.
#if defined(__SSE2__)
    while (i + 16 <= size) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      // movemask gathers each byte's high bit; any set bit hands the chunk to the narrower loops.
      if (_mm_movemask_epi8(chunk) != 0) break;  // a byte with its high bit set
      const __m128i zero = _mm_setzero_si128();
      // Unpacking with zero widens each byte to a 16-bit unit, the low eight bytes first.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(chunk, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(chunk, zero));
      i += 16;
      o += 16;
    }
#endif
    while (i + 8 <= size) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + i, sizeof word);
      // The mask tests the high bit of all eight bytes at once.
      if ((word & 0x8080808080808080ULL) != 0) break;
      for (std::size_t k = 0; k < 8; ++k) out[o + k] = bytes[i + k];
      i += 8;
      o += 8;
    }
    // The ASCII loops may have consumed everything.
    if (i == size) break;
    const unsigned char c = bytes[i];
    // Bytes outside the lead range, and a lead byte that is the last byte, come from kSingle.
    if (c < cp936::kFirstLead || c > cp936::kLastLead || i + 1 == size) {
      out[o++] = cp936::kSingle[c];
      ++i;
      continue;
    }
    const auto lead = static_cast<std::size_t>(c - cp936::kFirstLead);
    // B0 A1 gives lead 0x2F, so the index is 0x2F * 0x100 + 0xA1 = 0x2FA1.
    const char16_t unit = cp936::kPair[lead * 0x100 + bytes[i + 1]];
    if (unit != 0) {
      out[o++] = unit;
      i += 2;
    } else {
      out[o++] = cp936::kLeadAlone[lead];  // the next byte is read afresh
      ++i;
    }
  }
  return o;
}

// A character outside the BMP: CP936 has none.
std::uint16_t Cp936Supplementary(std::uint32_t c) {
  // Scans the runs in order and takes the first that holds c; outside all runs the result is
  // kSupplementary.
  for (const cp936::SupplementaryRun& run : cp936::kSupplementaryRuns) {
    if (c >= run.first && c <= run.last) return run.bytes;
  }
  return cp936::kSupplementary;
}

}  // namespace

std::u16string Cp936ToUtf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  out.resize(Cp936Decode(text, out.data()));
  return out;
}

std::string Utf16ToCp936(std::u16string_view text) {
  // Each unit gives at most two bytes, and a surrogate pair's two units give at most two bytes, so
  // twice the size is enough.
  std::string out(text.size() * 2, '\0');
  std::size_t o = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    std::uint16_t bytes = cp936::kEncode[unit];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The high surrogate's own kEncode value is replaced, and ++i skips the low surrogate.
      bytes = Cp936Supplementary(0x10000 + ((unit - 0xD800U) << 10) + (text[i + 1] - 0xDC00U));
      ++i;
    }
    // A dropped character writes no byte.
    if (bytes == cp936::kNothing) continue;
    // 0xB0A1 is written B0 then A1; a value below 0x100 is one byte.
    if (bytes >= 0x100) out[o++] = static_cast<char>(bytes >> 8);
    out[o++] = static_cast<char>(bytes & 0xFF);
  }
  out.resize(o);
  return out;
}

std::optional<std::u16string> DecodeNamed(std::string_view bytes, std::string_view charset) {
  // Copied into a std::string because ucnv_open needs a terminated name and the view may not have
  // one.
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
  // Without the NFC data, text is returned unchanged.
  if (U_FAILURE(status)) return text;
  std::u16string out;
  out.reserve(text.size());
  for (char16_t unit : text) {
    // Only units with a nonzero combining class are paired with the last output unit, which may
    // already be composed, so several marks fold in one after another: 'e' followed by U+0301
    // becomes U+00E9.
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
