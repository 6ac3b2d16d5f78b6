#include "update/executable_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace quorvel {
namespace {

std::string Head(const char* path) {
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

TEST(ExecutableFormatTest, ProgramsBuiltHereAreAccepted) {
  EXPECT_TRUE(IsExecutableForThisSystem(Head(QUORVEL_MARK_PROGRAM)));
  EXPECT_TRUE(IsExecutableForThisSystem(Head("/proc/self/exe")));
}

TEST(ExecutableFormatTest, EverythingElseIsRefused) {
  const ElfIdentity self = RunningElfIdentity();
  const char word = self.is64 ? 2 : 1;
  const char order = self.littleEndian ? 1 : 2;
  const std::uint16_t otherMachine = self.machine == 62 ? 183 : 62;
  struct Case {
    const char* what;
    std::string head;
    bool accepted;
  };
  const Case cases[] = {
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
      {"Windows program", "MZ\x90\0\3\0\0\0\4\0\0\0\xFF\xFF\0\0", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsExecutableForThisSystem(c.head), c.accepted) << c.what;
  }
}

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
}

}  // namespace
}  // namespace quorvel
