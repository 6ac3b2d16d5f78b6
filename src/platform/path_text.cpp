/*
 * Converts between UTF-8 text and filesystem paths. On Windows the text goes through UTF-16,
 * copying each 16-bit unit into the wide string; elsewhere the bytes pass through unchanged.
 */
#include "platform/path_text.h"

#include "text/utf8.h"

namespace quorvel::platform {

#ifdef _WIN32
std::filesystem::path PathFromUtf8(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}
#else
std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.native(); }
#endif

}  // namespace quorvel::platform
