#include <windows.h>

#include "cli/console_output.h"

namespace quorvel::cli {

std::unique_ptr<std::streambuf> ConsoleBufferFor(void* handle) {
  DWORD mode = 0;
  // Only a console has a console mode; files, pipes and NUL fail here.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
    return nullptr;
  }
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

}  // namespace quorvel::cli
