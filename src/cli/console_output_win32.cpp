#include <windows.h>

#include <algorithm>
#include <string>

#include "cli/console_output.h"

namespace quorvel::cli {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // Only a console has a console mode; files, pipes and NUL fail here.
  return GetConsoleMode(handle, &mode) != 0;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
    if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::unique_ptr<std::streambuf> ConsoleBufferFor(void* handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !IsConsole(handle)) return nullptr;
  return std::make_unique<Utf16StreamBuf>([handle](std::u16string_view text) {
    while (!text.empty()) {
      DWORD written = 0;
      // Console writes are limited in size on older systems; 8 KiB units is safe everywhere.
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
      if (WriteConsoleW(handle, text.data(), chunk, &written, nullptr) == 0 || written == 0) {
        return false;
      }
      text.remove_prefix(written);
    }
    return true;
  });
}

std::unique_ptr<std::streambuf> CodePageBufferFor(void* handle, unsigned codePage) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || codePage == CP_UTF8 ||
      IsConsole(handle) || IsValidCodePage(codePage) == 0) {
    return nullptr;
  }
  return std::make_unique<Utf16StreamBuf>([handle, codePage](std::u16string_view text) {
    // The buffer hands over a few KiB at a time: well within an int.
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide, length, bytes.data(), size, nullptr, nullptr);
    return WriteAll(handle, bytes);
  });
}

unsigned RedirectedOutputCodePage() {
  const UINT console = GetConsoleOutputCP();  // 0 without a console
  return console != 0 ? console : GetACP();
}

}  // namespace quorvel::cli
