#pragma once
// A JSON value as one line of output. Texts the program did not make (links, API messages) may
// hold bytes that are no UTF-8: they become U+FFFD instead of failing the output. C1 controls
// (U+0080 to U+009F) are escaped as the C0 ones are: a terminal that shows the line would take
// them as commands (U+009B opens a control sequence).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quorvel::cli {

inline std::string JsonText(const nlohmann::json& json) {
  const std::string dumped = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // In UTF-8, C2 followed by 80 to 9F is only ever one of these characters.
  std::string line;
  line.reserve(dumped.size());
  constexpr std::string_view kHex = "0123456789abcdef";
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0U;
    if (static_cast<unsigned char>(dumped[i]) == 0xC2 && next >= 0x80 && next <= 0x9F) {
      line += "\\u00";
      line += kHex[next >> 4];
      line += kHex[next & 0xF];
      ++i;
    } else {
      line += dumped[i];
    }
  }
  return line;
}

}  // namespace quorvel::cli
