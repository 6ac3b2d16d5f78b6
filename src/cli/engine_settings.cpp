/*
 * Turns the Google and Bing options, or their QUORVEL_ environment variables, into EngineSettings,
 * then builds a send target for each engine whose credentials were read. ReadEngineSettings must
 * run first: AddEngineTargets only looks at what it left, adding a GoogleTarget when an account
 * was parsed and a BingTarget when the key is non-empty. A command-line option wins over its
 * variable, and an endpoint given without its credential is an error. Each reader stops at its
 * first failure, leaving a translated message in `error`.
 */
#include "cli/engine_settings.h"

#include "engines/bing/bing_target.h"
#include "engines/google/google_target.h"
#include "messages/messages.h"
#include "net/url.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace quorvel::cli {
namespace {

bool ReadGoogle(const CliOptions& o, const Environment& environment, EngineSettings& settings,
                std::string& error) {
  // An explicit --google-key path wins; the environment is asked only when the option is absent.
  const std::optional<std::string> file =
      o.googleKey ? o.googleKey : environment("QUORVEL_GOOGLE_KEY");
  // The endpoint is filled in even when no key follows.
  settings.googleEndpoint = o.googleEndpoint.value_or(std::string(kGoogleEndpoint));
  if (!file) {
    if (o.googleEndpoint) {
      error =
          Tr("--google-endpoint needs a service-account key: give --google-key or set "
             "QUORVEL_GOOGLE_KEY");
      return false;
    }
    // With neither key nor endpoint, Google is left out: googleAccount stays empty and no target
    // is made.
    return true;
  }
  // The endpoint, default or given, is checked only once a key file is present.
  if (!IsHttpUrl(settings.googleEndpoint)) {
    error =
        Tr("--google-endpoint wants an http or https address, not \"{}\"", settings.googleEndpoint);
    return false;
  }
  const platform::FileRead read = platform::ReadWholeFile(platform::PathFromUtf8(*file));
  if (read.status != platform::ReadStatus::Ok) {
    error = Tr("cannot read the Google service-account key {}", *file);
    return false;
  }
  ServiceAccountParse parse = ParseServiceAccount(read.bytes);
  if (!parse.account) {
    error = Tr("the Google service-account key {} {}", *file, parse.error);
    return false;
  }
  // The key is parsed here so a bad key fails the run before anything is sent; an unparsable key
  // gets the encrypted, non-RSA or too-short message below.
  std::optional<RsaPrivateKey> key = RsaPrivateKey::FromPem(parse.account->privateKeyPem);
  if (!key) {
    error =
        Tr("the Google service-account key {} has a \"private_key\" that is no unencrypted "
           "RSA key of 2048 bits or more",
           *file);
    return false;
  }
  // The key is shared, read-only, with each GoogleTarget built from these settings.
  settings.googleKey = std::make_shared<const RsaPrivateKey>(std::move(*key));
  settings.googleAccount = std::move(parse.account);
  return true;
}

bool ReadBing(const CliOptions& o, const Environment& environment, EngineSettings& settings,
              std::string& error) {
  const std::optional<std::string> key = o.bingKey ? o.bingKey : environment("QUORVEL_BING_KEY");
  settings.bingEndpoint = o.bingEndpoint.value_or(std::string(kBingEndpoint));
  if (!key) {
    if (o.bingEndpoint) {
      error = Tr("--bing-endpoint needs an API key: give --bing-key or set QUORVEL_BING_KEY");
      return false;
    }
    return true;
  }
  // Names where the key came from, so the error can point at it without printing the key itself.
  const char* from = o.bingKey ? "--bing-key" : "QUORVEL_BING_KEY";
  // Bing's keys are 32 hex digits; anything that could break the request address is refused
  // (without quoting the key).
  if (key->empty() || key->size() > 256 ||
      key->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
          std::string::npos) {
    error =
        Tr("the Bing API key of {} must be letters, digits, \"-\" and \"_\" (as Bing "
           "Webmaster Tools shows it)",
           from);
    return false;
  }
  if (!IsHttpUrl(settings.bingEndpoint)) {
    error = Tr("--bing-endpoint wants an http or https address, not \"{}\"", settings.bingEndpoint);
    return false;
  }
  // A stored key is never empty, since an empty one was refused above; AddEngineTargets relies on
  // that to tell that Bing was configured.
  settings.bingKey = *key;
  return true;
}

}  // namespace

bool ReadEngineSettings(const CliOptions& options, const Environment& environment,
                        EngineSettings& settings, std::string& error) {
  // && short-circuits: when Google fails, Bing is not read and `error` keeps Google's message.
  return ReadGoogle(options, environment, settings, error) &&
         ReadBing(options, environment, settings, error);
}

void AddEngineTargets(const EngineSettings& settings, const EngineTargetOptions& options,
                      std::vector<std::unique_ptr<Target>>& targets) {
  if (settings.googleAccount) {
    targets.push_back(
        std::make_unique<GoogleTarget>(GoogleTargetOptions{.endpoint = settings.googleEndpoint,
                                                           .account = *settings.googleAccount,
                                                           .key = settings.googleKey,
                                                           .batch = options.batch,
                                                           .transport = options.transport}));
  }
  if (!settings.bingKey.empty()) {
    targets.push_back(
        std::make_unique<BingTarget>(BingTargetOptions{.endpoint = settings.bingEndpoint,
                                                       .apiKey = settings.bingKey,
                                                       .quotaSite = options.bingQuotaSite,
                                                       .transport = options.transport}));
  }
}

}  // namespace quorvel::cli
