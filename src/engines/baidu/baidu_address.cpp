#include "engines/baidu/baidu_address.h"

#include "engines/engine_address.h"
#include "text/encoding.h"

namespace quorvel::cli {

BaiduAddress OrdinaryBaiduAddress(const EngineInputs& in) {
  // "--api none" (or QUORVEL_API=none) sends to the other engines only, whatever info.ini
  // holds.
  std::string from;
  if (const std::optional<std::string> given = in.GivenOr("--api", "QUORVEL_API", &from)) {
    if (*given == "none") return {};
    return {.api = Cp936FromArgument(*given), .from = from};
  }
  if (in.settingsApi.empty()) return {};
  return {.api = in.settingsApi, .from = "info.ini"};
}

bool IsDailyAddress(std::string_view api) { return AddressParameter(api, "type") == "daily"; }

Text BaiduHeaders(const EngineInputs& in) {
  Text headers;
  if (const auto lines = in.given.find("--header"); lines != in.given.end()) {
    for (const std::string& line : lines->second) {
      headers += (headers.empty() ? "" : "\r\n") + Cp936FromArgument(line);
    }
  }
  return headers;
}

}  // namespace quorvel::cli
