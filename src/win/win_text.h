#pragma once
// CP936 texts of the logic <-> UTF-16 of the controls: the one place where the shell converts.
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace quorvel::win {

inline std::wstring ToWide(std::string_view text) {
  const std::u16string wide = Cp936ToUtf16(text);
  return {wide.begin(), wide.end()};
}

inline Text FromWide(std::wstring_view text) {
  return Utf16ToCp936(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// A Chinese literal of the UTF-8 source as the controls show it.
inline std::wstring Wide(std::string_view utf8) { return ToWide(Gbk(utf8)); }

}  // namespace quorvel::win
