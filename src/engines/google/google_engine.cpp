#include "engines/google/google_engine.h"

#include <array>

#include "crypto/rsa_sign.h"
#include "engines/google/google_target.h"
#include "engines/google/service_account.h"
#include "engines/inspector.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace quorvel::cli {
namespace {

constexpr std::array<EngineOption, 2> kOptions = {{
    {"--google-key", "FILE",
     "send to Google with this service account's JSON key (default: $QUORVEL_GOOGLE_KEY); the "
     "account must be an owner of the site in Search Console"},
    {"--google-endpoint", "URL", "default https://indexing.googleapis.com"},
}};

// The key file is read and checked before anything is collected: it is named in an error, its
// contents never quoted.
EngineSetup SetUp(const EngineInputs& in) {
  const std::optional<std::string> file = in.GivenOr("--google-key", "QUORVEL_GOOGLE_KEY");
  if (!file) {
    if (in.Given("--google-endpoint")) {
      return {.error = Tr("--google-endpoint needs a service-account key: give --google-key or "
                          "set QUORVEL_GOOGLE_KEY")};
    }
    return {};
  }
  EngineSetup setup;
  Text endpoint;
  if (!ReadEndpoint(in, "--google-endpoint", kGoogleEndpoint, endpoint, setup.error)) return setup;
  const platform::FileRead read = platform::ReadWholeFile(platform::PathFromUtf8(*file));
  if (read.status != platform::ReadStatus::Ok) {
    return {.error = Tr("cannot read the Google service-account key {}", *file)};
  }
  ServiceAccountParse parse = ParseServiceAccount(read.bytes);
  if (!parse.account)
    return {.error = Tr("the Google service-account key {} {}", *file, parse.error)};
  std::optional<RsaPrivateKey> key = RsaPrivateKey::FromPem(parse.account->privateKeyPem);
  if (!key) {
    return {.error = Tr("the Google service-account key {} has a \"private_key\" that is no "
                        "unencrypted RSA key of 2048 bits or more",
                        *file)};
  }
  setup.target = std::make_unique<GoogleTarget>(
      GoogleTargetOptions{.endpoint = endpoint,
                          .account = *std::move(parse.account),
                          .key = std::make_shared<const RsaPrivateKey>(std::move(*key)),
                          .batch = in.batch,
                          .transport = in.transport});
  return setup;
}

}  // namespace

const EngineDescription kGoogleEngine{
    .name = "google",
    .section = "Google Indexing API",
    .options = kOptions,
    .keyVariable = "QUORVEL_GOOGLE_KEY",
    .quotaDay = kPacificDay,
    .setup = SetUp,
};

}  // namespace quorvel::cli
