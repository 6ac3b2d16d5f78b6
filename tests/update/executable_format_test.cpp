#include "update/executable_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/process.h"

namespace quorvel {
namespace {

std::string Head(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  return bytes.substr(0, kExecutableHeadBytes);
}

// An ELF header with the given word size (1 or 2), byte order (1 little, 2 big), type and machine.
std::string Elf(char wordSize, char byteOrder, std::uint16_t type, std::uint16_t machine) {
  std::string head =
      "\x7F"
      "ELF";
  head += wordSize;
  head += byteOrder;
  head += '\1';
  head.resize(16, '\0');
  const auto put = [&](std::uint16_t v) {
    if (byteOrder == 1) {
      head += static_cast<char>(v & 0xFF);
      head += static_cast<char>(v >> 8);
    } else {
      head += static_cast<char>(v >> 8);
      head += static_cast<char>(v & 0xFF);
    }
  };
  put(type);
  put(machine);
  head.resize(64, '\0');
  return head;
}

// A PE header at 0x80 with the given machine, characteristics and optional-header magic.
std::string Pe(std::uint16_t machine, std::uint16_t characteristics, std::uint16_t magic) {
  std::string head(0x80, '\0');
  head[0] = 'M';
  head[1] = 'Z';
  head[0x3C] = '\x80';
  head += std::string("PE\0\0", 4);
  const auto put = [&](std::uint16_t v) {
    head += static_cast<char>(v & 0xFF);
    head += static_cast<char>(v >> 8);
  };
  put(machine);
  head.append(16, '\0');  // section count, time stamp, symbols, optional header size
  put(characteristics);
  put(magic);
  head.resize(0x200, '\0');
  return head;
}

struct FormatCase {
  const char* what;
  std::string head;
  bool accepted;
};

TEST(ExecutableFormatTest, ProgramsBuiltHereAreAccepted) {
  EXPECT_TRUE(IsExecutableForThisSystem(Head(QUORVEL_MARK_PROGRAM)));
  EXPECT_TRUE(IsExecutableForThisSystem(Head(platform::ExecutablePath())));
}

#if defined(_WIN32)
TEST(ExecutableFormatTest, EverythingElseIsRefused) {
  const PeIdentity self = RunningPeIdentity();
  const FormatCase cases[] = {
      {"executable", Pe(self.machine, 0x0102, self.magic), true},
      {"DLL", Pe(self.machine, 0x2102, self.magic), false},
      {"object, not an image", Pe(self.machine, 0x0100, self.magic), false},
      {"another machine", Pe(0xAA64, 0x0102, self.magic), false},
      {"another word size", Pe(self.machine, 0x0102, self.magic == 0x10B ? 0x20B : 0x10B), false},
      {"cut short", Pe(self.machine, 0x0102, self.magic).substr(0, 0x90), false},
      {"Linux program", Elf(1, 1, 2, 3), false},
      {"HTML error page", "<html><body>502 Bad Gateway</body></html>", false},
      {"empty", "", false},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(IsExecutableForThisSystem(c.head), c.accepted) << c.what;
  }
}
#else
TEST(ExecutableFormatTest, EverythingElseIsRefused) {
  const ElfIdentity self = RunningElfIdentity();
  const char word = self.is64 ? 2 : 1;
  const char order = self.littleEndian ? 1 : 2;
  const std::uint16_t otherMachine = self.machine == 62 ? 183 : 62;
  const FormatCase cases[] = {
      {"executable", Elf(word, order, 2, self.machine), true},
      {"position-independent", Elf(word, order, 3, self.machine), true},
      {"relocatable object", Elf(word, order, 1, self.machine), false},
      {"core dump", Elf(word, order, 4, self.machine), false},
      {"another machine", Elf(word, order, 3, otherMachine), false},
      {"another word size", Elf(word == 2 ? 1 : 2, order, 3, self.machine), false},
      {"another byte order", Elf(word, order == 1 ? 2 : 1, 3, self.machine), false},
      {"bad class", Elf(3, order, 3, self.machine), false},
      {"cut short", Elf(word, order, 3, self.machine).substr(0, 19), false},
      {"HTML error page", "<html><body>502 Bad Gateway</body></html>", false},
      {"shell script", "#!/bin/sh\nrm -rf ~\n", false},
      {"Windows program", Pe(0x14C, 0x0102, 0x10B), false},
      {"empty", "", false},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(IsExecutableForThisSystem(c.head), c.accepted) << c.what;
  }
}
#endif

TEST(ExecutableFormatTest, IdentityFields) {
  const std::optional<ElfIdentity> id = ReadElfIdentity(Elf(2, 2, 3, 0x1234));
  ASSERT_TRUE(id);
  EXPECT_TRUE(id->is64);
  EXPECT_FALSE(id->littleEndian);
  EXPECT_EQ(id->type, 3);
  EXPECT_EQ(id->machine, 0x1234);
  EXPECT_FALSE(
      ReadElfIdentity("\x7F"
                      "ELX" +
                      Elf(2, 1, 3, 62).substr(4)));

  const std::optional<PeIdentity> pe = ReadPeIdentity(Pe(0x8664, 0x0022, 0x20B));
  ASSERT_TRUE(pe);
  EXPECT_EQ(pe->machine, 0x8664);
  EXPECT_EQ(pe->characteristics, 0x0022);
  EXPECT_EQ(pe->magic, 0x20B);
  const std::string whole = Pe(0x14C, 0x0102, 0x10B);
  EXPECT_TRUE(ReadPeIdentity(std::string_view(whole).substr(0, 0x80 + 26)));
  EXPECT_FALSE(ReadPeIdentity(std::string_view(whole).substr(0, 0x80 + 25)));  // magic cut off
  std::string farSignature = whole;
  farSignature[0x3C] = '\xF0';  // points past the bytes there are
  farSignature[0x3D] = '\xFF';
  EXPECT_FALSE(ReadPeIdentity(farSignature));
  std::string noSignature = Pe(0x14C, 0x0102, 0x10B);
  noSignature[0x81] = 'X';
  EXPECT_FALSE(ReadPeIdentity(noSignature));
}

}  // namespace
}  // namespace quorvel
