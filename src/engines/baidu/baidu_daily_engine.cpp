#include "engines/baidu/baidu_daily_engine.h"

#include <algorithm>
#include <array>

#include "engines/baidu/baidu_address.h"
#include "engines/baidu/baidu_target.h"
#include "engines/engine_address.h"
#include "engines/inspector.h"
#include "text/encoding.h"

namespace quorvel::cli {
namespace {

constexpr std::array<EngineOption, 1> kOptions = {{
    {"--baidu-daily-api", "URL",
     "send to Baidu's daily submission (快速收录) at this address with its token (default: "
     "$QUORVEL_BAIDU_DAILY_API, else an --api or info.ini address that holds type=daily, which "
     "the ordinary submission then leaves alone; type=daily is added when missing); its small "
     "quota goes to the newest links it has not taken, while the ordinary submission still gets "
     "every link in its own order"},
}};

// The daily type's address: its "type=daily" added when the address names no type.
Text WithDailyType(const Text& api) {
  const std::size_t fragment = std::min(api.find('#'), api.size());
  const Text address = api.substr(0, fragment);
  const char joint = address.find('?') == Text::npos ? '?' : '&';
  return address + joint + "type=daily" + api.substr(fragment);
}

EngineSetup SetUp(const EngineInputs& in) {
  const BaiduAddress ordinary = OrdinaryBaiduAddress(in);
  const BaiduAddress shared = IsDailyAddress(ordinary.api) ? ordinary : BaiduAddress{};
  std::string from;
  const std::optional<std::string> own =
      in.GivenOr("--baidu-daily-api", "QUORVEL_BAIDU_DAILY_API", &from);
  Text api = shared.api;
  if (own) {
    api = Cp936FromArgument(*own);
    if (!AddressParameter(api, "type")) api = WithDailyType(api);
    // The addresses hold tokens: the messages name where they came from, never what they say.
    if (!IsDailyAddress(api)) {
      return {.error = Tr("the address of {} is of another type than daily: give Baidu's daily "
                          "submission address (…&type=daily)",
                          from)};
    }
    if (!shared.api.empty() && shared.api != api) {
      return {.error = Tr("{} gives a daily-type address (type=daily) and {} another one: give "
                          "only one of them",
                          shared.from, from)};
    }
  }
  if (api.empty()) return {};
  if (std::string error; !CheckEngineAddress(api, own ? from : shared.from, error)) {
    return {.error = error};
  }
  return {.target = std::make_unique<BaiduTarget>(
              kBaiduDailyEngine, BaiduTargetOptions{.api = api,
                                                    .extraHeaders = BaiduHeaders(in),
                                                    .batch = in.batch,
                                                    .transport = in.transport})};
}

}  // namespace

const EngineDescription kBaiduDailyEngine{
    .name = "baidu-daily",
    .section = "Baidu daily submission (快速收录)",
    .options = kOptions,
    .keyVariable = "QUORVEL_BAIDU_DAILY_API",
    .tellsQuota = true,
    // Its quota's day is the ordinary type's: it ends at midnight China Standard Time.
    .quotaDay = kBeijingDay,
    .crawler = "Baiduspider",
    .setup = SetUp,
};

}  // namespace quorvel::cli
