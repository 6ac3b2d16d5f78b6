// The executable check: only the first 20 bytes count, nothing is read past the end of a short
// head, and what it accepts is an ELF file of the running system's kind.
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
  return 0;
}
