#include "engines/baidu/baidu_engine.h"

#include <array>

#include "engines/baidu/baidu_target.h"
#include "engines/inspector.h"
#include "text/encoding.h"

namespace quorvel::cli {
namespace {

constexpr std::array<EngineOption, 2> kOptions = {{
    {"--api", "URL",
     "submission address with its token (default: $QUORVEL_API, else the webmaster-tools "
     "address of info.ini); the environment keeps the token out of process lists and shell "
     "history; \"none\": send to the other engines only"},
    {"--header", "LINE", "extra request header line for the API (repeatable)", true},
}};

// The address from --api, else QUORVEL_API, else info.ini's; "--api none" sends to the other
// engines only.
EngineSetup SetUp(const EngineInputs& in) {
  const std::optional<std::string> option = in.Given("--api");
  const std::optional<std::string> given = in.GivenOr("--api", "QUORVEL_API");
  const Text api = option == "none" ? Text() : given ? Cp936FromArgument(*given) : in.settingsApi;
  if (api.empty()) return {};
  Text headers;
  if (const auto lines = in.given.find("--header"); lines != in.given.end()) {
    for (const std::string& line : lines->second) {
      headers += (headers.empty() ? "" : "\r\n") + Cp936FromArgument(line);
    }
  }
  return {.target = std::make_unique<BaiduTarget>(BaiduTargetOptions{
              .api = api, .extraHeaders = headers, .batch = in.batch, .transport = in.transport})};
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
    .setup = SetUp,
};

}  // namespace quorvel::cli
