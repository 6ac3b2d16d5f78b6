// UTS #46 through the system's IdnToAscii (normaliz.dll on older systems, kernel32 since
// Windows 8), which maps as the UTS #46 non-transitional processing does.
#include <windows.h>
#include <winnls.h>

#include <climits>

#include "text/idna.h"
#include "text/utf8.h"

namespace quorvel {

std::optional<std::string> IdnaToAscii(std::string_view host) {
  if (host.empty() || host.size() > INT_MAX / 4) return std::nullopt;
  const std::u16string wide = Utf8ToUtf16(host);
  const auto* in = reinterpret_cast<const wchar_t*>(wide.data());
  const int inLength = static_cast<int>(wide.size());
  const int length = IdnToAscii(0, in, inLength, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::u16string ascii(static_cast<std::size_t>(length), u'\0');
  if (IdnToAscii(0, in, inLength, reinterpret_cast<wchar_t*>(ascii.data()), length) != length) {
    return std::nullopt;
  }
  return Utf16ToUtf8(ascii);
}

}  // namespace quorvel
