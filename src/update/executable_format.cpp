#include "update/executable_format.h"

#include <bit>

namespace quorvel {
namespace {

// e_machine values of the ELF specification.
constexpr std::uint16_t kElfMachine =
#if defined(__x86_64__)
    62;
#elif defined(__i386__)
    3;
#elif defined(__aarch64__)
    183;
#elif defined(__arm__)
    40;
#elif defined(__riscv)
    243;
#elif defined(__powerpc64__)
    21;
#elif defined(__s390x__)
    22;
#elif defined(_WIN32)
    0;  // no ELF on Windows: its PE check goes beside the ELF one below
#else
#error "the ELF machine of this architecture is missing"
#endif

std::uint16_t Read16(std::string_view bytes, std::size_t at, bool littleEndian) {
  const auto b0 = static_cast<unsigned char>(bytes[at]);
  const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::uint16_t>(littleEndian ? b0 | (b1 << 8) : (b0 << 8) | b1);
}

}  // namespace

std::optional<ElfIdentity> ReadElfIdentity(std::string_view head) {
  // e_ident (16 bytes), then e_type and e_machine: 20 bytes for either word size.
  if (head.size() < 20 || !head.starts_with("\x7F"
                                            "ELF"))
    return std::nullopt;
  const char wordSize = head[4];   // EI_CLASS: 1 = 32-bit, 2 = 64-bit
  const char byteOrder = head[5];  // EI_DATA: 1 = little-endian, 2 = big-endian
  const char version = head[6];    // EI_VERSION: 1
  if ((wordSize != 1 && wordSize != 2) || (byteOrder != 1 && byteOrder != 2) || version != 1) {
    return std::nullopt;
  }
  const bool little = byteOrder == 1;
  return ElfIdentity{.is64 = wordSize == 2,
                     .littleEndian = little,
                     .type = Read16(head, 16, little),
                     .machine = Read16(head, 18, little)};
}

ElfIdentity RunningElfIdentity() {
  return {.is64 = sizeof(void*) == 8,
          .littleEndian = std::endian::native == std::endian::little,
          .type = 0,
          .machine = kElfMachine};
}

bool IsExecutableForThisSystem(std::string_view head) {
#if defined(_WIN32)
  (void)head;
  return false;  // the PE check (machine type of this build) belongs here
#else
  const std::optional<ElfIdentity> elf = ReadElfIdentity(head);
  const ElfIdentity self = RunningElfIdentity();
  return elf && (elf->type == 2 || elf->type == 3) && elf->is64 == self.is64 &&
         elf->littleEndian == self.littleEndian && elf->machine == self.machine;
#endif
}

}  // namespace quorvel
