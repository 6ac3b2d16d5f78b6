// CP936 converts by tables written at build time; here they are held against ICU's windows-936
// converter itself, set up as the tables were made, over every input that can differ.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <string>

#include "text/encoding_backend.h"

namespace quorvel {
namespace {

class Cp936Table : public testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    conv_.reset(ucnv_open("windows-936", &status));
    ASSERT_TRUE(U_SUCCESS(status));
    ucnv_setSubstChars(conv_.get(), "?", 1, &status);
    ASSERT_TRUE(U_SUCCESS(status));
  }

  std::u16string Decode(std::string_view bytes) {
    ucnv_reset(conv_.get());
    std::u16string out(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv_.get(), out.data(), static_cast<int32_t>(out.size()),
                                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return u"(failed)";
    out.resize(static_cast<std::size_t>(n));
    return out;
  }

  std::string Encode(std::u16string_view text) {
    ucnv_reset(conv_.get());
    std::string out(text.size() * 2 + 2, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv_.get(), out.data(), static_cast<int32_t>(out.size()),
                                      text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return "(failed)";
    out.resize(static_cast<std::size_t>(n));
    return out;
  }

 private:
  struct Closer {
    void operator()(UConverter* c) const { ucnv_close(c); }
  };
  std::unique_ptr<UConverter, Closer> conv_;
};

// Every byte and every pair of bytes, alone and between ASCII; a lone lead byte at the end or
// before a byte that cannot follow it, an unassigned pair and the bytes only Windows maps among
// them.
TEST_F(Cp936Table, DecodesEveryByteAndPairAsTheConverter) {
  for (int first = 0; first <= 0xFF; ++first) {
    const std::string one(1, static_cast<char>(first));
    ASSERT_EQ(encoding_backend::Cp936ToUtf16(one), Decode(one)) << first;
    for (int second = 0; second <= 0xFF; ++second) {
      const std::string two = one + static_cast<char>(second);
      ASSERT_EQ(encoding_backend::Cp936ToUtf16(two), Decode(two)) << first << " " << second;
      const std::string framed = "a" + two + "\x81";
      ASSERT_EQ(encoding_backend::Cp936ToUtf16(framed), Decode(framed)) << first << " " << second;
    }
  }
}

// Every UTF-16 unit alone and between ASCII: unmapped ones become "?", default-ignorable ones
// nothing, a lone surrogate "?".
TEST_F(Cp936Table, EncodesEveryUnitAsTheConverter) {
  for (int unit = 0; unit <= 0xFFFF; ++unit) {
    const std::u16string one(1, static_cast<char16_t>(unit));
    ASSERT_EQ(encoding_backend::Utf16ToCp936(one), Encode(one)) << unit;
    const std::u16string framed = u"a" + one + u"b";
    ASSERT_EQ(encoding_backend::Utf16ToCp936(framed), Encode(framed)) << unit;
  }
}

// Every character outside the BMP as a surrogate pair; each surrogate before what cannot pair
// with it.
TEST_F(Cp936Table, EncodesSurrogatesAsTheConverter) {
  for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
    const std::u16string text = {u'x', static_cast<char16_t>(0xD7C0 + (c >> 10)),
                                 static_cast<char16_t>(0xDC00 + (c & 0x3FF)), u'y'};
    ASSERT_EQ(encoding_backend::Utf16ToCp936(text), Encode(text)) << static_cast<int>(c);
  }
  for (char16_t surrogate = 0xD800; surrogate <= 0xDFFF; ++surrogate) {
    for (const char16_t after : {u'a', u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF', u'\x4E2D'}) {
      const std::u16string text = {surrogate, after};
      ASSERT_EQ(encoding_backend::Utf16ToCp936(text), Encode(text))
          << static_cast<int>(surrogate) << " " << static_cast<int>(after);
      const std::u16string reversed = {after, surrogate, u'\xDC00'};
      ASSERT_EQ(encoding_backend::Utf16ToCp936(reversed), Encode(reversed))
          << static_cast<int>(surrogate);
    }
  }
}

// Long texts of mixed bytes and units, as pages and settings come, both ways.
TEST_F(Cp936Table, ConvertsLongMixedTextsAsTheConverter) {
  uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245U + 12345U;
    return state >> 8;
  };
  for (int round = 0; round < 50; ++round) {
    std::string bytes;
    std::u16string units;
    for (int k = 0; k < 4000; ++k) {
      const uint32_t r = next();
      // Mostly ASCII and CJK, some of everything else.
      bytes += static_cast<char>(r % 4 == 0 ? r % 0x80 : (r >> 4) % 0x100);
      const uint32_t kind = r % 8;
      units += static_cast<char16_t>(kind < 3   ? r % 0x80
                                     : kind < 6 ? 0x4E00 + (r >> 3) % 0x5200
                                                : (r >> 3) % 0x10000);
    }
    ASSERT_EQ(encoding_backend::Cp936ToUtf16(bytes), Decode(bytes)) << round;
    ASSERT_EQ(encoding_backend::Utf16ToCp936(units), Encode(units)) << round;
  }
}

}  // namespace
}  // namespace quorvel
