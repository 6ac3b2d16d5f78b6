#pragma once
// The settings of the Google and Bing engines of quorvel-push: their keys from the command line
// or the environment, checked before anything is collected or sent, and their targets.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "crypto/rsa_sign.h"
#include "engines/google/service_account.h"
#include "engines/target.h"
#include "engines/transport.h"
#include "text/text.h"

namespace quorvel::cli {

struct EngineSettings {
  // Google: set when a key file is given.
  std::optional<ServiceAccount> googleAccount;
  std::shared_ptr<const RsaPrivateKey> googleKey;
  Text googleEndpoint;
  // Bing: empty when no key is given.
  std::string bingKey;
  Text bingEndpoint;
};

using Environment = std::function<std::optional<std::string>(const char*)>;

// Reads --google-key (else QUORVEL_GOOGLE_KEY) and --bing-key (else QUORVEL_BING_KEY) with their
// endpoints. False with `error` set for a key file that cannot be read or is no service account's
// key (the file is named, its contents never quoted), or an endpoint that is no http(s) address.
bool ReadEngineSettings(const CliOptions& options, const Environment& environment,
                        EngineSettings& settings, std::string& error);

struct EngineTargetOptions {
  std::size_t batch = 0;
  Transport transport;
  std::string bingQuotaSite;  // for --quota
};

// Google's and Bing's targets, for those that have a key.
void AddEngineTargets(const EngineSettings& settings, const EngineTargetOptions& options,
                      std::vector<std::unique_ptr<Target>>& targets);

}  // namespace quorvel::cli
