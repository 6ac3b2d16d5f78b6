// quorvel.exe's version information as Windows reads it (GetFileVersionInfoW): the texts
// Explorer shows are the Chinese ones, in the Simplified Chinese, UTF-16 block that the
// translation table names, and the program's own version is 2.0.0.0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "win/program_driver.h"

namespace quorvel {
namespace {

using test::Utf8ToWide;

// Finds quorvel.exe beside the running test executable: GetModuleFileNameW with no module gives
// this executable's own path, and only its file name is replaced.
std::filesystem::path ProgramFile() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  return std::filesystem::path(self).parent_path() / "quorvel.exe";
}

class VersionResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const std::wstring file = ProgramFile().wstring();
    // GetFileVersionInfoSizeW gives 0 when the file has no version resource or cannot be read;
    // data_ then stays empty and the next assertion stops the test before the read.
    data_.resize(::GetFileVersionInfoSizeW(file.c_str(), &ignored));
    ASSERT_FALSE(data_.empty());
    ASSERT_TRUE(
        ::GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data()));
  }
  // The string at a VerQueryValueW path, or "(missing)" so a failing comparison shows which key
  // was absent; wcsnlen cuts the result at the first null within length, dropping a trailing
  // terminator.
  std::wstring Value(const std::wstring& path) {
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data_.data(), path.c_str(), &value, &length) || value == nullptr) {
      return L"(missing)";
    }
    const auto* text = static_cast<const wchar_t*>(value);
    return std::wstring(text, ::wcsnlen(text, length));
  }
  std::vector<BYTE> data_;
};

TEST_F(VersionResourceTest, TextsAreChineseInTheBlockTheTranslationNames) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // The table holds pairs of a language WORD and a code page WORD; 4 bytes is exactly one pair.
  ASSERT_EQ(length, 4u);
  const auto* translation = static_cast<const WORD*>(value);
  EXPECT_EQ(translation[0], 0x0804);  // Simplified Chinese
  EXPECT_EQ(translation[1], 1200);    // UTF-16

  const struct {
    const wchar_t* key;
    const char* text;  // UTF-8
  } expected[] = {
      {L"FileDescription", "Quorvel 百度链接提交"},
      {L"ProductName", "Quorvel 百度链接提交"},
      {L"CompanyName", "Quorvel 项目组"},
      {L"LegalCopyright", "版权所有 © Quorvel 项目组"},
      {L"FileVersion", "2.0.0.0"},
      {L"ProductVersion", "2.0.0.0"},
      {L"OriginalFilename", "quorvel.exe"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.text);
    // 080404b0 is the language 0x0804 and code page 1200 (0x04B0) written in hex, so each key is
    // read from the block the translation table names.
    EXPECT_EQ(Value(std::wstring(L"\\StringFileInfo\\080404b0\\") + e.key), Utf8ToWide(e.text));
  }
}

TEST_F(VersionResourceTest, FixedVersionIs2000) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(data_.data(), L"\\", &value, &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
  // The high word of dwFileVersionMS is the major number and the low word the minor: 0x00020000 is
  // 2.0, and with a zero dwFileVersionLS the whole is 2.0.0.0.
  EXPECT_EQ(info->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(info->dwFileVersionLS, 0x00000000u);
}

}  // namespace
}  // namespace quorvel
