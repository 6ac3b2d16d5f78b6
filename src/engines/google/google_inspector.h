#pragma once
// Google's URL Inspection (Search Console API, index.inspect) with the service account of the
// Indexing API: per link, one POST naming the link and a Search Console property. Without a
// property given, a link's host is asked about as a URL-prefix property, then as a domain
// property; the one that answered is remembered for the host (and handed to later runs through
// Learnt/Recall).
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "crypto/rsa_sign.h"
#include "engines/google/google_inspection.h"
#include "engines/google/google_token.h"
#include "engines/google/service_account.h"
#include "engines/inspector.h"
#include "engines/transport.h"
#include "text/text.h"

namespace quorvel::cli {

struct GoogleInspectorOptions {
  Text endpoint;         // scheme and host (and port); kGoogleInspectionEndpoint by default
  std::string property;  // --google-property; empty: per host, as above
  ServiceAccount account;
  std::shared_ptr<const RsaPrivateKey> key;
  std::string site;  // the history key: the engine's GoogleTarget::Site()
  Transport transport;
};

class GoogleInspector : public Inspector {
 public:
  explicit GoogleInspector(GoogleInspectorOptions options);
  std::string Site() const override { return options_.site; }
  InspectionLimits Limits() const override { return kGoogleInspectionLimits; }
  InspectResult Inspect(const Link& link, KeptConnection* connection) const override;
  // {"property:<host>": property} for every host whose property answered.
  std::map<std::string, std::string> Learnt() const override;
  void Recall(const std::map<std::string, std::string>& learnt) override;

 private:
  std::string LearntFor(const std::string& host) const;
  void Remember(const std::string& host, const std::string& property) const;
  void Forget(const std::string& host, const std::string& property) const;

  GoogleInspectorOptions options_;
  GoogleToken token_;  // for both scopes; the inspecting threads share it
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::string> properties_;  // by host
};

}  // namespace quorvel::cli
