#pragma once
// Google's Indexing API with a service account: an access token from the key's token endpoint
// (asked for on the first request, kept in memory for its lifetime, never written anywhere), then
// one publish call per link, or up to 100 calls in one multipart/mixed request to /batch.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/rsa_sign.h"
#include "engines/google/google_engine.h"
#include "engines/google/google_token.h"
#include "engines/google/service_account.h"
#include "engines/target.h"
#include "engines/transport.h"
#include "text/text.h"

namespace quorvel::cli {

inline constexpr std::string_view kGoogleEndpoint = "https://indexing.googleapis.com";

struct GoogleTargetOptions {
  Text endpoint;  // scheme and host (and port); the paths are the API's
  ServiceAccount account;
  std::shared_ptr<const RsaPrivateKey> key;
  std::size_t batch = 0;  // 0 or 1: one request per link; else calls per batch
  Transport transport;
};

class GoogleTarget : public Target {
 public:
  explicit GoogleTarget(GoogleTargetOptions options);
  // The endpoint's host and the account: another account is another owner.
  std::string Site() const override;
  std::size_t MaxLinksPerRequest() const override;
  SendResult Send(std::span<const Link> links, KeptConnection* connection) const override;
  // The Indexing API tells no quota.
  SendResult QueryQuota() const override { return {}; }

 private:
  GoogleTargetOptions options_;
  GoogleToken token_;  // for the indexing scope; the sending threads share it
};

}  // namespace quorvel::cli
