#pragma once
// A service account's access token: asked of the key's token endpoint with an assertion signed for
// the scopes given, kept in memory for its lifetime (less a margin) and never written anywhere.
// The Indexing API's target and the URL Inspection's inspector each keep one, as their scopes
// differ; the threads that use one share it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "crypto/rsa_sign.h"
#include "engines/transport.h"
#include "engines/verdict.h"
#include "text/text.h"

namespace quorvel::cli {

struct GoogleTokenOptions {
  std::string clientEmail;
  Text tokenUri;
  std::shared_ptr<const RsaPrivateKey> key;
  std::string scope;  // the scopes, space separated
  Transport transport;
};

struct AccessToken {
  std::string token;   // empty when none could be had: `failure` says why
  int httpStatus = 0;  // the token endpoint's; 0 when it did not reply
  // What one link gets when there is no token: failed and retried (no reply, 5xx, 429), or
  // refused with the run stopped (the assertion not signed, the account refused). One link
  // verdict; its message starts "token request:" when the endpoint did not answer.
  RequestVerdict failure;
  std::optional<std::chrono::seconds> retryAfter;
};

class GoogleToken {
 public:
  explicit GoogleToken(GoogleTokenOptions options);
  // The token, asked for when there is none or it is about to expire; one request at a time.
  AccessToken Get() const;

 private:
  GoogleTokenOptions options_;
  mutable std::mutex mutex_;
  mutable std::string token_;
  mutable std::int64_t expires_ = 0;
};

}  // namespace quorvel::cli
