#include "cli/console_output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "text/utf8.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel::cli {
namespace {

// Whatever the stream is given, the console gets whole characters: a character cut by a flush or
// by the buffer's end arrives once, intact.
TEST(ConsoleOutputTest, WholeCharactersReachTheConsole) {
  std::u16string shown;
  std::size_t writes = 0;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "页面" + std::to_string(i) + "😀";
  {
    Utf16StreamBuf buffer([&](std::u16string_view part) {
      shown += part;
      ++writes;
      return true;
    });
    std::ostream out(&buffer);
    out << "链";
    out.flush();
    EXPECT_EQ(shown, u"链");
    const std::string cut = "接";
    out << cut.substr(0, 1) << std::flush;  // half a character: nothing to show yet
    EXPECT_EQ(shown, u"链");
    out << cut.substr(1) << std::flush;
    EXPECT_EQ(shown, u"链接");
    out << text;
  }
  EXPECT_EQ(shown, u"链接" + Utf8ToUtf16(text));
  EXPECT_GT(writes, 3u);  // the long text went in several pieces
}

#ifdef _WIN32
// A pipe or a file gets bytes, not console writes.
TEST(ConsoleOutputTest, FilesAndPipesAreNoConsole) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  EXPECT_EQ(ConsoleBufferFor(write), nullptr);
  CloseHandle(read);
  CloseHandle(write);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(ConsoleBufferFor(nul), nullptr);
  CloseHandle(nul);
  EXPECT_EQ(ConsoleBufferFor(nullptr), nullptr);
}
#endif

}  // namespace
}  // namespace quorvel::cli
