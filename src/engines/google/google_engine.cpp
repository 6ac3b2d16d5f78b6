/*
 * Turns the Google options into a ready engine. SetUp finds a key file from --google-key or
 * QUORVEL_GOOGLE_KEY, checks both endpoints and any --google-property, then reads the
 * service-account JSON and its RSA key. One parsed key, in a shared pointer, serves both the
 * GoogleTarget that publishes links and the GoogleInspector that asks Search Console. The
 * inspector also takes the target's Site() as its history key. kGoogleEngine ties these options,
 * the key variable, the quota day and SetUp together as Google's row of the engine table.
 */
#include "engines/google/google_engine.h"

#include <array>

#include "crypto/rsa_sign.h"
#include "engines/google/google_inspection.h"
#include "engines/google/google_inspector.h"
#include "engines/google/google_target.h"
#include "engines/google/service_account.h"
#include "engines/inspector.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace quorvel::cli {
namespace {

// Every one of these options needs a key; SetUp walks this table to name the first one given
// without it.
constexpr std::array<EngineOption, 4> kOptions = {{
    {"--google-key", "FILE",
     "send to Google with this service account's JSON key (default: $QUORVEL_GOOGLE_KEY); the "
     "account must be an owner of the site in Search Console"},
    {"--google-endpoint", "URL", "default https://indexing.googleapis.com"},
    {"--google-inspection-endpoint", "URL", "default https://searchconsole.googleapis.com"},
    {"--google-property", "PROPERTY",
     "the Search Console property Google is asked about for the index state of links: a "
     "URL-prefix property such as https://example.com/ (with its slash) or a domain property "
     "such as sc-domain:example.com (default: per host, the URL-prefix property, then the domain "
     "property)"},
}};

// The key file is read and checked before anything is collected: it is named in an error, its
// contents never quoted.
EngineSetup SetUp(const EngineInputs& in) {
  const std::optional<std::string> file = in.GivenOr("--google-key", "QUORVEL_GOOGLE_KEY");
  // With no key, the first Google option found given is named in an error.
  if (!file) {
    for (const EngineOption& option : kOptions) {
      if (in.Given(option.name)) {
        return {.error = Tr("{} needs a service-account key: give --google-key or set "
                            "QUORVEL_GOOGLE_KEY",
                            std::string(option.name))};
      }
    }
    // Neither a key nor any Google option: the setup is returned empty, with no error and no
    // target.
    return {};
  }
  EngineSetup setup;
  Text endpoint;
  Text inspectionEndpoint;
  // The endpoints are checked before any file is read, so a bad URL is reported first.
  // ReadEndpoint is handed setup.error to fill, and that setup is returned as it stands.
  if (!ReadEndpoint(in, "--google-endpoint", kGoogleEndpoint, endpoint, setup.error) ||
      !ReadEndpoint(in, "--google-inspection-endpoint", kGoogleInspectionEndpoint,
                    inspectionEndpoint, setup.error)) {
    return setup;
  }
  const std::string property = in.Given("--google-property").value_or("");
  if (!property.empty() && !IsSearchConsoleProperty(property)) {
    return {.error = Tr("--google-property wants a URL-prefix property such as "
                        "https://example.com/ (with its slash) or a domain property such as "
                        "sc-domain:example.com, not \"{}\"",
                        property)};
  }
  const platform::FileRead read = platform::ReadWholeFile(platform::PathFromUtf8(*file));
  if (read.status != platform::ReadStatus::Ok) {
    // notAFile adds why a folder, pipe or device path could not be read; otherwise only the path
    // is named.
    return {.error = Tr("cannot read the Google service-account key {}", *file) +
                     (read.notAFile ? ": " + Tr("not a regular file (a folder, a pipe or a device)")
                                    : std::string())};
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
  // The key is moved into one shared object, so the target and the inspector sign with the same
  // key, parsed once.
  const auto shared = std::make_shared<const RsaPrivateKey>(std::move(*key));
  auto target = std::make_unique<GoogleTarget>(GoogleTargetOptions{.endpoint = endpoint,
                                                                   .account = *parse.account,
                                                                   .key = shared,
                                                                   .batch = in.batch,
                                                                   .transport = in.transport});
  // The same account asks Search Console, with a token of its own for both scopes.
  setup.inspector =
      std::make_unique<GoogleInspector>(GoogleInspectorOptions{.endpoint = inspectionEndpoint,
                                                               .property = property,
                                                               .account = *std::move(parse.account),
                                                               .key = shared,
                                                               .site = target->Site(),
                                                               .transport = in.transport});
  // The target is moved only after target->Site() has been read for the inspector above.
  setup.target = std::move(target);
  return setup;
}

}  // namespace

const EngineDescription kGoogleEngine{
    .name = "google",
    .section = "Google Indexing API",
    .options = kOptions,
    .keyVariable = "QUORVEL_GOOGLE_KEY",
    .quotaDay = kPacificDay,
    .tellsIndex = true,
    .crawler = "Googlebot",
    .setup = SetUp,
};

}  // namespace quorvel::cli
