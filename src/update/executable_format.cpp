/*
 * Tells from a file's first bytes whether it is a program the running build could start.
 * ReadElfIdentity and ReadPeIdentity pull a few identity fields out of a header, and
 * RunningElfIdentity and RunningPeIdentity give the same fields for the build itself.
 * IsExecutableForThisSystem compares the two, using the header family of the platform it was
 * compiled for. Read16 and Read32 read bytes in a byte order passed to them, not in the host's
 * order.
 */
#include "update/executable_format.h"

#include <bit>

namespace quorvel {
namespace {

// e_machine values of the ELF format.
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
    0;  // no ELF on Windows: the PE check below decides there
#else
#error "the ELF machine of this architecture is missing"
#endif

// Puts two bytes together in the given order; the caller must make sure `at + 1` lies inside
// `bytes`. Example: bytes 0x64 0x86 give 0x8664 little-endian and 0x6486 big-endian.
std::uint16_t Read16(std::string_view bytes, std::size_t at, bool littleEndian) {
  const auto b0 = static_cast<unsigned char>(bytes[at]);
  const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::uint16_t>(littleEndian ? b0 | (b1 << 8) : (b0 << 8) | b1);
}

// Always little-endian, as PE is; its one use is the offset of the PE signature at 0x3C.
std::uint32_t Read32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Read16(bytes, at, true)) |
         (static_cast<std::uint32_t>(Read16(bytes, at + 2, true)) << 16);
}

// IMAGE_FILE_HEADER.Characteristics flags.
constexpr std::uint16_t kPeExecutable = 0x0002;
// Read only in the Windows branch of IsExecutableForThisSystem; the attribute keeps other builds
// from warning about it.
[[maybe_unused]] constexpr std::uint16_t kPeDll = 0x2000;

}  // namespace

std::optional<PeIdentity> ReadPeIdentity(std::string_view head) {
  // The DOS header's "MZ" and, at 0x3C, where the "PE\0\0" signature is; after the signature
  // the file header (20 bytes) and the optional header's magic.
  if (head.size() < 0x40 || !head.starts_with("MZ")) return std::nullopt;
  const std::uint32_t at = Read32(head, 0x3C);
  // The subtraction comes after the first test, so a huge offset cannot wrap around. 26 bytes
  // (signature, file header, magic) must follow `at`, so in a 1024-byte head the signature can
  // start at 998 at most.
  if (at > head.size() || head.size() - at < 4 + 20 + 2) return std::nullopt;
  if (head.substr(at, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
  // Machine comes right after the signature, Characteristics at offset 18 of the 20-byte file
  // header, and the magic at 4 + 20 = 24, the first field of the optional header.
  return PeIdentity{.machine = Read16(head, at + 4, true),
                    .characteristics = Read16(head, at + 4 + 18, true),
                    .magic = Read16(head, at + 24, true)};
}

PeIdentity RunningPeIdentity() {
  // Pointer size gives the word size: 8 bytes picks x86-64 and PE32+, anything else i386 and PE32.
  const bool is64 = sizeof(void*) == 8;
  return {.machine = static_cast<std::uint16_t>(is64 ? 0x8664 : 0x14C),
          .characteristics = kPeExecutable,
          .magic = static_cast<std::uint16_t>(is64 ? 0x20B : 0x10B)};
}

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
  // Type 0 is never compared: IsExecutableForThisSystem checks the file's type against 2 and 3
  // instead.
  return {.is64 = sizeof(void*) == 8,
          .littleEndian = std::endian::native == std::endian::little,
          .type = 0,
          .machine = kElfMachine};
}

bool IsExecutableForThisSystem(std::string_view head) {
#if defined(_WIN32)
  const std::optional<PeIdentity> pe = ReadPeIdentity(head);
  const PeIdentity self = RunningPeIdentity();
  // The file must be marked executable and not DLL, and its machine and magic must match the
  // build's, so a 64-bit build refuses a 32-bit program and the other way round.
  return pe && (pe->characteristics & kPeExecutable) != 0 && (pe->characteristics & kPeDll) == 0 &&
         pe->machine == self.machine && pe->magic == self.magic;
#else
  const std::optional<ElfIdentity> elf = ReadElfIdentity(head);
  const ElfIdentity self = RunningElfIdentity();
  // A position-independent program is ELF type 3, so shared objects pass as well; word size, byte
  // order and machine must all equal the build's.
  return elf && (elf->type == 2 || elf->type == 3) && elf->is64 == self.is64 &&
         elf->littleEndian == self.littleEndian && elf->machine == self.machine;
#endif
}

}  // namespace quorvel
