// Build-time tool: asks ICU's windows-936 converter, set up as the program sets it up, what it
// makes of every CP936 byte and byte pair and of every UTF-16 unit, and writes the answers as C++
// tables (text/cp936_tables.h). The program then converts CP936 by table without opening the
// converter, whose data costs about a megabyte of memory at start. It fails, writing nothing,
// when the converter behaves in a way the tables cannot hold.
//   cp936_table_gen <output.cpp>
#include <unicode/ucnv.h>
#include <unicode/uset.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/cp936_tables.h"

namespace {

using quorvel::cp936::kFirstLead;
using quorvel::cp936::kLastLead;
using quorvel::cp936::kLeads;
using quorvel::cp936::kNothing;

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

// Units out of `bytes`, each with the offset of the byte it came from.
struct Decoded {
  std::vector<char16_t> units;
  std::vector<int32_t> offsets;
};

Decoded Decode(UConverter* conv, const std::vector<unsigned char>& bytes) {
  ucnv_reset(conv);
  std::array<UChar, 16> units{};
  std::array<int32_t, 16> offsets{};
  const auto* source = reinterpret_cast<const char*>(bytes.data());
  UChar* target = units.data();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_toUnicode(conv, &target, units.data() + units.size(), &source, source + bytes.size(),
                 offsets.data(), true, &status);
  if (U_FAILURE(status)) Fail("decoding failed: " + std::string(u_errorName(status)));
  const auto n = static_cast<std::size_t>(target - units.data());
  return {{units.begin(), units.begin() + static_cast<std::ptrdiff_t>(n)},
          {offsets.begin(), offsets.begin() + static_cast<std::ptrdiff_t>(n)}};
}

// What `units` become as one value: one byte as it is, two as first * 256 + second, none as
// kNothing (the converter drops a default-ignorable character CP936 lacks).
uint16_t Encode(UConverter* conv, const std::vector<UChar>& units) {
  ucnv_reset(conv);
  std::array<char, 16> out{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                    units.data(), static_cast<int32_t>(units.size()), &status);
  if (U_FAILURE(status)) Fail("encoding failed: " + std::string(u_errorName(status)));
  const auto byte = [&](std::size_t k) {
    return static_cast<uint16_t>(static_cast<unsigned char>(out[k]));
  };
  if (n == 0) return kNothing;
  if (n == 1) return byte(0);
  // A first byte below 0x81 would make a pair look like a single byte.
  if (n == 2 && byte(0) >= kFirstLead && byte(0) <= kLastLead) {
    return static_cast<uint16_t>(byte(0) << 8 | byte(1));
  }
  Fail("U+" + std::to_string(units[0]) + " became " + std::to_string(n) + " bytes");
}

void Write(std::ofstream& out, const char* declaration, const std::vector<uint16_t>& values) {
  out << declaration << " = {";
  for (std::size_t k = 0; k < values.size(); ++k) {
    out << (k % 16 == 0 ? "\n    " : " ") << values[k] << ',';
  }
  out << "\n};\n";
}

// Asks the converter everything and writes the tables to `path`.
void Generate(const std::string& path) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> owner(ucnv_open("windows-936", &status),
                                                                 &ucnv_close);
  UConverter* conv = owner.get();
  if (U_FAILURE(status)) Fail("no windows-936 converter");
  ucnv_setSubstChars(conv, "?", 1, &status);
  if (U_FAILURE(status)) Fail("cannot set the substitute");
  if (ucnv_getMinCharSize(conv) != 1 || ucnv_getMaxCharSize(conv) != 2) {
    Fail("windows-936 is not one- and two-byte");
  }
  // A mapping of several code points at once would depend on what follows a unit.
  const std::unique_ptr<USet, decltype(&uset_close)> set(uset_openEmpty(), &uset_close);
  USet* mapped = set.get();
  ucnv_getUnicodeSet(conv, mapped, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &status);
  if (U_FAILURE(status)) Fail("no Unicode set");
  for (int32_t k = 0; k < uset_getItemCount(mapped); ++k) {
    UChar32 start = 0;
    UChar32 end = 0;
    std::array<UChar, 8> text{};
    UErrorCode itemStatus = U_ZERO_ERROR;
    if (uset_getItem(mapped, k, &start, &end, text.data(), text.size(), &itemStatus) != 0) {
      Fail("a string of code points maps as one");
    }
  }

  // Decoding. Every byte alone (a lead byte alone: the text ends after it).
  std::vector<uint16_t> single(0x100);
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const Decoded one = Decode(conv, {static_cast<unsigned char>(byte)});
    if (one.units.size() != 1) Fail("a single byte is not one unit");
    single[static_cast<std::size_t>(byte)] = one.units[0];
    if (byte < 0x80 && one.units[0] != byte) Fail("ASCII does not come through as it is");
  }
  // Every lead byte with every byte after it: one unit for the two, or the lead's own unit and
  // the next byte read afresh (marked 0 in the pair table).
  std::vector<uint16_t> pairs(quorvel::cp936::kPairs);
  std::vector<uint16_t> leadAlone(kLeads);
  for (int lead = kFirstLead; lead <= kLastLead; ++lead) {
    bool alone = false;
    for (int next = 0; next <= 0xFF; ++next) {
      const Decoded two =
          Decode(conv, {static_cast<unsigned char>(lead), static_cast<unsigned char>(next)});
      const std::size_t slot =
          static_cast<std::size_t>(lead - kFirstLead) * 0x100 + static_cast<std::size_t>(next);
      if (two.units.size() == 1 && two.offsets[0] == 0) {
        if (two.units[0] == 0) Fail("a pair decodes to U+0000");
        pairs[slot] = two.units[0];
      } else if (two.units.size() == 2 && two.offsets[0] == 0 && two.offsets[1] == 1 &&
                 two.units[1] == single[static_cast<std::size_t>(next)] &&
                 !(next >= kFirstLead && next <= kLastLead)) {
        const uint16_t unit = two.units[0];
        if (alone && leadAlone[static_cast<std::size_t>(lead - kFirstLead)] != unit) {
          Fail("a lead byte alone decodes in more than one way");
        }
        leadAlone[static_cast<std::size_t>(lead - kFirstLead)] = unit;
        alone = true;
      } else {
        Fail("a pair decodes in a way the tables cannot hold");
      }
    }
  }

  // Encoding: every BMP unit alone (a surrogate alone as well), then every surrogate pair, which
  // must all come out alike.
  std::vector<uint16_t> encode(0x10000);
  for (int unit = 0; unit <= 0xFFFF; ++unit) {
    encode[static_cast<std::size_t>(unit)] = Encode(conv, {static_cast<UChar>(unit)});
    if (unit < 0x80 && encode[static_cast<std::size_t>(unit)] != unit) {
      Fail("ASCII does not come out as it is");
    }
  }
  // Every character outside the BMP: runs of those that differ from the first.
  const uint16_t supplementary = Encode(conv, {0xD800, 0xDC00});
  std::vector<std::array<uint32_t, 3>> runs;  // first, last, bytes
  for (uint32_t c = 0x10000; c <= 0x10FFFF; ++c) {
    const std::vector<UChar> pair = {static_cast<UChar>(0xD7C0 + (c >> 10)),
                                     static_cast<UChar>(0xDC00 + (c & 0x3FF))};
    const uint16_t bytes = Encode(conv, pair);
    if (bytes == supplementary) continue;
    if (!runs.empty() && runs.back()[1] + 1 == c && runs.back()[2] == bytes) {
      runs.back()[1] = c;
    } else {
      runs.push_back({c, c, bytes});
    }
  }

  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "// Generated by cp936_table_gen from ICU's windows-936 converter. Do not edit.\n"
        << "#include \"text/cp936_tables.h\"\n\nnamespace quorvel::cp936 {\n\n";
    Write(out, "const std::array<char16_t, 0x100> kSingle", single);
    Write(out, "const std::array<char16_t, kPairs> kPair", pairs);
    Write(out, "const std::array<char16_t, kLeads> kLeadAlone", leadAlone);
    Write(out, "const std::array<uint16_t, 0x10000> kEncode", encode);
    out << "const uint16_t kSupplementary = " << supplementary << ";\n"
        << "namespace {\nconst std::array<SupplementaryRun, " << runs.size() << "> kRuns = {{\n";
    for (const auto& run : runs) {
      out << "    {" << run[0] << ", " << run[1] << ", " << run[2] << "},\n";
    }
    out << "}};\n}  // namespace\n"
        << "const std::span<const SupplementaryRun> kSupplementaryRuns(kRuns);\n\n"
        << "}  // namespace quorvel::cp936\n";
    if (!out) Fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) Fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fputs("usage: cp936_table_gen <output.cpp>\n", stderr);
    return 2;
  }
  try {
    Generate(argv[1]);
  } catch (const std::exception& e) {
    (void)std::fprintf(stderr, "cp936_table_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
