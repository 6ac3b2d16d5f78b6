#include "cli/engine_settings.h"

#include "cli/bing_target.h"
#include "cli/google_target.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "text/text_search.h"

namespace quorvel::cli {
namespace {

bool IsHttpAddress(std::string_view url) {
  const std::string scheme = AsciiLower(url.substr(0, 8));
  return scheme.starts_with("http://") || scheme.starts_with("https://");
}

bool ReadGoogle(const CliOptions& o, const Environment& environment, EngineSettings& settings,
                std::string& error) {
  const std::optional<std::string> file =
      o.googleKey ? o.googleKey : environment("QUORVEL_GOOGLE_KEY");
  settings.googleEndpoint = o.googleEndpoint.value_or(std::string(kGoogleEndpoint));
  if (!file) {
    if (o.googleEndpoint) {
      error =
          "--google-endpoint needs a service-account key: give --google-key or set "
          "QUORVEL_GOOGLE_KEY";
      return false;
    }
    return true;
  }
  if (!IsHttpAddress(settings.googleEndpoint)) {
    error = "--google-endpoint wants an http or https address, not \"" +
            std::string(settings.googleEndpoint) + "\"";
    return false;
  }
  const std::string named = "the Google service-account key " + *file;
  const platform::FileRead read = platform::ReadWholeFile(platform::PathFromUtf8(*file));
  if (read.status != platform::ReadStatus::Ok) {
    error = "cannot read " + named;
    return false;
  }
  ServiceAccountParse parse = ParseServiceAccount(read.bytes);
  if (!parse.account) {
    error = named + " " + parse.error;
    return false;
  }
  std::optional<RsaPrivateKey> key = RsaPrivateKey::FromPem(parse.account->privateKeyPem);
  if (!key) {
    error = named + " has a \"private_key\" that is no unencrypted RSA key of 2048 bits or more";
    return false;
  }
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
      error = "--bing-endpoint needs an API key: give --bing-key or set QUORVEL_BING_KEY";
      return false;
    }
    return true;
  }
  const char* from = o.bingKey ? "--bing-key" : "QUORVEL_BING_KEY";
  // Bing's keys are 32 hex digits; anything that could break the request address is refused
  // (without quoting the key).
  if (key->empty() || key->size() > 256 ||
      key->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
          std::string::npos) {
    error = std::string("the Bing API key of ") + from +
            " must be letters, digits, \"-\" and \"_\" (as Bing Webmaster Tools shows it)";
    return false;
  }
  if (!IsHttpAddress(settings.bingEndpoint)) {
    error = "--bing-endpoint wants an http or https address, not \"" +
            std::string(settings.bingEndpoint) + "\"";
    return false;
  }
  settings.bingKey = *key;
  return true;
}

}  // namespace

bool ReadEngineSettings(const CliOptions& options, const Environment& environment,
                        EngineSettings& settings, std::string& error) {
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
                                                           .timeoutSeconds = options.timeoutSeconds,
                                                           .caFile = options.caFile,
                                                           .now = options.now}));
  }
  if (!settings.bingKey.empty()) {
    targets.push_back(
        std::make_unique<BingTarget>(BingTargetOptions{.endpoint = settings.bingEndpoint,
                                                       .apiKey = settings.bingKey,
                                                       .quotaSite = options.bingQuotaSite,
                                                       .timeoutSeconds = options.timeoutSeconds,
                                                       .caFile = options.caFile,
                                                       .now = options.now}));
  }
}

}  // namespace quorvel::cli
