#pragma once
// Where Baidu's two engines find their addresses. The ordinary type's comes from --api, else
// QUORVEL_API, else info.ini's webmaster-tools address; the daily type's (快速收录, the same
// address with "type=daily") from --baidu-daily-api, else QUORVEL_BAIDU_DAILY_API, else the
// ordinary one's when that holds "type=daily". Both send the --header lines.
#include <string>
#include <string_view>

#include "engines/engine_description.h"
#include "text/text.h"

namespace quorvel::cli {

struct BaiduAddress {
  Text api;          // CP936, with the token; empty when none is given, or "--api none"
  std::string from;  // what gave it, for messages that must not quote it: "--api", "info.ini"
};

// The address of --api, QUORVEL_API or info.ini, whatever its type.
BaiduAddress OrdinaryBaiduAddress(const EngineInputs& in);

// The address's "type" parameter is "daily".
bool IsDailyAddress(std::string_view api);

// The --header lines, CR LF separated (CP936).
Text BaiduHeaders(const EngineInputs& in);

}  // namespace quorvel::cli
