#include "engines/baidu/baidu_engine.h"

#include <array>

#include "engines/baidu/baidu_address.h"
#include "engines/baidu/baidu_target.h"
#include "engines/inspector.h"

namespace quorvel::cli {
namespace {

constexpr std::array<EngineOption, 2> kOptions = {{
    {"--api", "URL",
     "submission address with its token (default: $QUORVEL_API, else the webmaster-tools "
     "address of info.ini); the environment keeps the token out of process lists and shell "
     "history; \"none\": send to the other engines only"},
    {"--header", "LINE", "extra request header line for the API (repeatable)", true},
}};

// The address from --api, else QUORVEL_API, else info.ini's; one of the daily type is the daily
// engine's (baidu_daily_engine.cpp).
EngineSetup SetUp(const EngineInputs& in) {
  const BaiduAddress address = OrdinaryBaiduAddress(in);
  if (address.api.empty() || IsDailyAddress(address.api)) return {};
  if (std::string error; !CheckEngineAddress(address.api, address.from, error)) {
    return {.error = error};
  }
  return {.target = std::make_unique<BaiduTarget>(
              kBaiduEngine, BaiduTargetOptions{.api = address.api,
                                               .extraHeaders = BaiduHeaders(in),
                                               .batch = in.batch,
                                               .transport = in.transport})};
}

}  // namespace

const EngineDescription kBaiduEngine{
    .name = "baidu",
    .section = "Baidu link submission",
    .options = kOptions,
    .keyVariable = "QUORVEL_API",
    .tellsQuota = true,
    // The quota's day ends at midnight China Standard Time, whatever the machine's zone.
    .quotaDay = kBeijingDay,
    .crawler = "Baiduspider",
    .fedBySettings = true,
    .setup = SetUp,
};

}  // namespace quorvel::cli
