/*
 * Declares IndexNow's command-line options and turns them into a target. SetUp takes the key from
 * --indexnow-key or from QUORVEL_INDEXNOW_KEY. With no key the engine is simply off, unless one of
 * the other two options was given, which is an error. After the key's shape, the endpoint and any
 * key location pass their checks, an IndexNowTarget is built from them together with the shared
 * transport and key file address. kIndexNowEngine ties the name, help section, options, key
 * variable, crawler and SetUp together.
 */
#include "engines/indexnow/indexnow_engine.h"

#include <array>

#include "engines/indexnow/indexnow_target.h"
#include "engines/inspector.h"
#include "net/url.h"

namespace quorvel::cli {
namespace {

constexpr std::array<EngineOption, 3> kOptions = {{
    {"--indexnow-key", "KEY",
     "send to IndexNow with this key (default: $QUORVEL_INDEXNOW_KEY); the site serves it as "
     "KEY.txt at its root (\"quorvel-push indexnow-key\" makes one)"},
    {"--indexnow-key-location", "URL",
     "where the key file is, when not at the root; before the first request for a host its key "
     "file is fetched, and nothing goes for that host unless it answers with the key as its "
     "first line"},
    {"--indexnow-endpoint", "URL", "default https://api.indexnow.org/indexnow"},
}};

EngineSetup SetUp(const EngineInputs& in) {
  // Set by GivenOr to where the key came from, so the error below can name the option or the
  // variable.
  std::string from;
  const std::optional<std::string> key =
      in.GivenOr("--indexnow-key", "QUORVEL_INDEXNOW_KEY", &from);
  const std::optional<std::string> location = in.Given("--indexnow-key-location");
  if (!key) {
    if (location || in.Given("--indexnow-endpoint")) {
      return {.error = Tr("--indexnow-key-location and --indexnow-endpoint need an IndexNow key: "
                          "give --indexnow-key or set QUORVEL_INDEXNOW_KEY")};
    }
    // No target and no error: IndexNow is just not used in this run.
    return {};
  }
  if (!IsIndexNowKey(*key)) {
    return {.error = Tr("the IndexNow key of {} must be 8 to 128 characters of a-z, A-Z, 0-9 and "
                        "\"-\" (\"quorvel-push indexnow-key\" makes one)",
                        from)};
  }
  EngineSetup setup;
  Text endpoint;
  // When ReadEndpoint fails, it has written setup.error; returning setup then gives the error with
  // no target.
  if (!ReadEndpoint(in, "--indexnow-endpoint", kIndexNowEndpoint, endpoint, setup.error)) {
    return setup;
  }
  if (location && !CheckEngineAddress(*location, "--indexnow-key-location", setup.error)) {
    return setup;
  }
  setup.target =
      std::make_unique<IndexNowTarget>(IndexNowTargetOptions{.endpoint = endpoint,
                                                             .key = *key,
                                                             .keyLocation = location.value_or(""),
                                                             .transport = in.transport,
                                                             .keyFileAddress = in.keyFileAddress});
  return setup;
}

}  // namespace

const EngineDescription kIndexNowEngine{
    .name = "indexnow",
    .section = "IndexNow (Bing, Yandex, Seznam, Naver and others)",
    .options = kOptions,
    .keyVariable = "QUORVEL_INDEXNOW_KEY",
    .crawler = "bingbot",
    .setup = SetUp,
};

}  // namespace quorvel::cli
