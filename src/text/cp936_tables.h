#pragma once
// CP936 as ICU's windows-936 converter reads and writes it (set up with "?" for what CP936 lacks),
// written into tables at build time by cp936_table_gen so that converting CP936 does not open the
// converter.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel::cp936 {

constexpr int kFirstLead = 0x81;
constexpr int kLastLead = 0xFE;
constexpr int kLeads = kLastLead - kFirstLead + 1;
constexpr std::size_t kPairs = static_cast<std::size_t>(kLeads) * 0x100;

// Each byte read alone; for a lead byte, what it becomes when the text ends after it.
extern const std::array<char16_t, 0x100> kSingle;
// [(lead - kFirstLead) * 0x100 + next]: the one unit a lead byte and the byte after it make
// together, or 0 when that byte cannot follow: then the lead byte alone is kLeadAlone and the next
// byte is read afresh.
extern const std::array<char16_t, kPairs> kPair;
extern const std::array<char16_t, kLeads> kLeadAlone;
// Each UTF-16 unit alone (a surrogate too): below 0x100 one byte, kNothing none (ICU drops a
// default-ignorable character CP936 lacks), else two, the first in the high eight bits.
constexpr uint16_t kNothing = 0xFFFF;
extern const std::array<uint16_t, 0x10000> kEncode;
// What a surrogate pair (a character outside the BMP) becomes, but within the runs listed.
struct SupplementaryRun {
  uint32_t first;
  uint32_t last;
  uint16_t bytes;
};
extern const uint16_t kSupplementary;
extern const std::span<const SupplementaryRun> kSupplementaryRuns;

}  // namespace quorvel::cp936
