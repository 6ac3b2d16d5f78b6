#pragma once
// Whether a downloaded file is a program this system can run, judged from its first bytes. The
// one place that knows executable formats: ELF for the Linux program, PE for the Windows one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

// How many leading bytes of a file the checks below need at most.
inline constexpr std::size_t kExecutableHeadBytes = 1024;

struct ElfIdentity {
  bool is64 = false;
  bool littleEndian = false;
  std::uint16_t type = 0;     // e_type: 2 executable, 3 shared object (position-independent)
  std::uint16_t machine = 0;  // e_machine
};

// The identity fields of an ELF header; nothing when `head` is not one.
std::optional<ElfIdentity> ReadElfIdentity(std::string_view head);

// The identity a program of the running build has: its word size, byte order and machine.
ElfIdentity RunningElfIdentity();

struct PeIdentity {
  std::uint16_t machine = 0;          // IMAGE_FILE_HEADER.Machine: 0x14C i386, 0x8664 x86-64
  std::uint16_t characteristics = 0;  // 0x0002 executable image, 0x2000 DLL
  std::uint16_t magic = 0;            // optional header: 0x10B PE32, 0x20B PE32+
};

// The identity fields of a PE file; nothing when `head` is not one (or its headers lie past
// `head`).
std::optional<PeIdentity> ReadPeIdentity(std::string_view head);

// The identity a program of the running Windows build has (on Linux: the i386 program's).
PeIdentity RunningPeIdentity();

// True when `head` begins an executable of the running system and architecture.
bool IsExecutableForThisSystem(std::string_view head);

}  // namespace quorvel
