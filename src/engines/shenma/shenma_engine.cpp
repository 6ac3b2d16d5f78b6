#include "engines/shenma/shenma_engine.h"

#include <array>

#include "engines/inspector.h"
#include "engines/shenma/shenma_target.h"
#include "net/url.h"

namespace quorvel::cli {
namespace {

constexpr std::array<EngineOption, 1> kOptions = {{
    {"--shenma-api", "URL",
     "send to Shenma at the push address its webmaster platform gives (data.zhanzhang.sm.cn/push "
     "with site, user_name, resource_name=mip_add and token; default: $QUORVEL_SHENMA_API); one "
     "link per request, or with --batch N up to min(N, 2000) links per request, one per line"},
}};

EngineSetup SetUp(const EngineInputs& in) {
  std::string from;
  const std::optional<std::string> api = in.GivenOr("--shenma-api", "QUORVEL_SHENMA_API", &from);
  if (!api) return {};
  // The address holds the token and the user name: the message names where it came from only.
  if (std::string error; !CheckEngineAddress(*api, from, error)) return {.error = error};
  return {.target = std::make_unique<ShenmaTarget>(
              ShenmaTargetOptions{.api = *api, .batch = in.batch, .transport = in.transport})};
}

}  // namespace

const EngineDescription kShenmaEngine{
    .name = "shenma",
    .section = "Shenma link push (神马)",
    .options = kOptions,
    .keyVariable = "QUORVEL_SHENMA_API",
    // Its quota's day ends at midnight China Standard Time, whatever the machine's zone.
    .quotaDay = kBeijingDay,
    .crawler = "YisouSpider",
    .setup = SetUp,
};

}  // namespace quorvel::cli
