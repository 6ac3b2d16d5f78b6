// The executable checks: for ELF only the first 20 bytes count, for PE only the bytes up to the
// optional header's magic; nothing is read past the end of a short head, and what is accepted is
// an ELF file of the running system's kind.
#include <algorithm>
#include <cstdint>

#include "fuzz_texts.h"
#include "update/executable_format.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzTexts in(data, size, 0, 1);
  const std::string_view head = in.Text(0);
  const bool accepted = IsExecutableForThisSystem(head);
  const std::optional<ElfIdentity> elf = ReadElfIdentity(head);
  if (accepted) {
    const ElfIdentity self = RunningElfIdentity();
    FUZZ_CHECK(elf && head.starts_with("\x7F"
                                       "ELF"));
    FUZZ_CHECK(elf->machine == self.machine && elf->is64 == self.is64);
    FUZZ_CHECK(elf->littleEndian == self.littleEndian);
    FUZZ_CHECK(elf->type == 2 || elf->type == 3);
  }
  if (head.size() >= 20) {
    FUZZ_CHECK(IsExecutableForThisSystem(head.substr(0, 20)) == accepted);
    FUZZ_CHECK(ReadElfIdentity(head.substr(0, 20)).has_value() == elf.has_value());
  } else {
    FUZZ_CHECK(!elf && !accepted);
  }

  const std::optional<PeIdentity> pe = ReadPeIdentity(head);
  if (pe) {
    FUZZ_CHECK(head.starts_with("MZ") && head.size() >= 0x40);
    const auto at = static_cast<std::size_t>(static_cast<unsigned char>(head[0x3C])) |
                    static_cast<std::size_t>(static_cast<unsigned char>(head[0x3D])) << 8 |
                    static_cast<std::size_t>(static_cast<unsigned char>(head[0x3E])) << 16 |
                    static_cast<std::size_t>(static_cast<unsigned char>(head[0x3F])) << 24;
    FUZZ_CHECK(at + 26 <= head.size());
    FUZZ_CHECK(head.substr(at, 4) == std::string_view("PE\0\0", 4));
    // Only the bytes up to the magic count (and the DOS header, which a tiny header may overlap).
    const std::size_t needed = std::max<std::size_t>(at + 26, 0x40);
    const std::optional<PeIdentity> cut = ReadPeIdentity(head.substr(0, needed));
    FUZZ_CHECK(cut && cut->machine == pe->machine && cut->magic == pe->magic &&
               cut->characteristics == pe->characteristics);
    FUZZ_CHECK(!ReadPeIdentity(head.substr(0, needed - 1)));
  }
  return 0;
}
