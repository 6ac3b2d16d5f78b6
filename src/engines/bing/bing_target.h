#pragma once
// Bing Webmaster's URL Submission API with the account's API key: per site (scheme and host of
// the links), the day's remaining quota first, then SubmitUrlBatch with at most 500 links, never
// more than that quota leaves. The key goes only into the request addresses.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engines/bing/bing_engine.h"
#include "engines/failure_reason.h"
#include "engines/target.h"
#include "engines/transport.h"
#include "text/text.h"

namespace quorvel {
struct SubmitReply;
}

namespace quorvel::cli {

inline constexpr std::string_view kBingEndpoint = "https://ssl.bing.com/webmaster/api.svc/json";

struct BingTargetOptions {
  Text endpoint;  // the API's base; the method names follow it
  std::string apiKey;
  std::string quotaSite;  // the site QueryQuota asks about (--quota)
  Transport transport;
};

class BingTarget : public Target {
 public:
  explicit BingTarget(BingTargetOptions options);
  std::string Site() const override;  // the endpoint without the key
  std::size_t MaxLinksPerRequest() const override;
  std::string RequestGroup(const Link& link) const override;
  SendResult Send(std::span<const Link> links, KeptConnection* connection) const override;
  // The quota left for `quotaSite`, or for the last site this run sent to.
  SendResult QueryQuota() const override;

  // GetUrlSubmissionQuota for one site; `verdict.remain` holds the day's quota left, else
  // `verdict.links` holds the one verdict every link of the site gets.
  SendResult AskQuota(const std::string& site, KeptConnection* connection) const;

 private:
  Text Address(std::string_view method) const;

  BingTargetOptions options_;
  mutable std::mutex mutex_;                          // the quota each site has left
  mutable std::map<std::string, std::int64_t> left_;  // by site
  mutable std::string lastSite_;
};

}  // namespace quorvel::cli
