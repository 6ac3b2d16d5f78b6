/*
 * Registers the Bing engine: its two command-line options, its description, and SetUp, which turns
 * the given inputs into a BingTarget and a BingInspector. The target and the inspector share one
 * endpoint, key and transport. With no key and no endpoint SetUp returns an empty setup without
 * error. An endpoint given without a key, or a key with characters outside letters, digits, "-"
 * and "_", gives an error instead.
 */
#include "engines/bing/bing_engine.h"

#include <array>

#include "engines/bing/bing_inspector.h"
#include "engines/bing/bing_target.h"
#include "engines/inspector.h"

namespace quorvel::cli {
namespace {

constexpr std::array<EngineOption, 2> kOptions = {{
    {"--bing-key", "KEY",
     "send to Bing with this Bing Webmaster Tools API key (default: $QUORVEL_BING_KEY); each "
     "site's remaining daily quota is asked first and is the most sent to it"},
    {"--bing-endpoint", "URL", "default https://ssl.bing.com/webmaster/api.svc/json"},
}};

EngineSetup SetUp(const EngineInputs& in) {
  std::string from;
  // `from` receives where the key came from, the option or the variable, and is used only to name
  // it in the error below.
  const std::optional<std::string> key = in.GivenOr("--bing-key", "QUORVEL_BING_KEY", &from);
  if (!key) {
    if (in.Given("--bing-endpoint")) {
      return {.error = Tr("--bing-endpoint needs an API key: give --bing-key or set "
                          "QUORVEL_BING_KEY")};
    }
    // Neither key nor endpoint: a setup with no target, no inspector and no error.
    return {};
  }
  // Bing's keys are 32 hex digits; anything that could break the request address is refused
  // (without quoting the key).
  if (key->empty() || key->size() > 256 ||
      key->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
          std::string::npos) {
    return {.error = Tr("the Bing API key of {} must be letters, digits, \"-\" and \"_\" (as Bing "
                        "Webmaster Tools shows it)",
                        from)};
  }
  EngineSetup setup;
  Text endpoint;
  // On failure ReadEndpoint has filled setup.error, and the setup goes back with no target.
  if (!ReadEndpoint(in, "--bing-endpoint", kBingEndpoint, endpoint, setup.error)) return setup;
  // quotaSite from the inputs is what BingTarget::QueryQuota asks about; the inspector needs no
  // quota site.
  setup.target = std::make_unique<BingTarget>(BingTargetOptions{
      .endpoint = endpoint, .apiKey = *key, .quotaSite = in.quotaSite, .transport = in.transport});
  setup.inspector = std::make_unique<BingInspector>(
      BingInspectorOptions{.endpoint = endpoint, .apiKey = *key, .transport = in.transport});
  return setup;
}

}  // namespace

const EngineDescription kBingEngine{
    .name = "bing",
    .section = "Bing URL Submission API",
    .options = kOptions,
    .keyVariable = "QUORVEL_BING_KEY",
    .tellsQuota = true,
    .tellsIndex = true,
    .crawler = "bingbot",
    .setup = SetUp,
};

}  // namespace quorvel::cli
