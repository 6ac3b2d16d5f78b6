#pragma once
// IndexNow (shared by Bing, Yandex, Seznam, Naver and others): one POST per host to the endpoint,
// a JSON body {"host", "key", "keyLocation", "urlList"} with at most 10,000 links. The site
// proves it owns the key by serving it in a text file, at its root or at "keyLocation".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cli/indexnow_protocol.h"
#include "cli/target.h"
#include "text/text.h"

namespace quorvel::cli {

inline constexpr std::string_view kIndexNowEndpoint = "https://api.indexnow.org/indexnow";

struct IndexNowTargetOptions {
  Text endpoint;
  std::string key;
  std::string keyLocation;            // empty: left out, the key file is at each host's root
  int timeoutSeconds = 0;             // < 1: WebRequest's default
  Text caFile;                        // certificates trusted besides the system's
  Text proxy;                         // a proxy URL; empty: the environment's
  std::function<std::int64_t()> now;  // for Retry-After dates; empty: the system clock
};

class IndexNowTarget : public Target {
 public:
  explicit IndexNowTarget(IndexNowTargetOptions options);
  std::string Engine() const override { return "indexnow"; }
  std::string Site() const override;
  std::size_t MaxLinksPerRequest() const override { return kIndexNowMaxLinks; }
  std::string RequestGroup(const Link& link) const override;
  // Links without an http or https host are not valid for IndexNow: they are judged so at once,
  // and no request is made.
  SendResult Send(std::span<const Link> links, KeptConnection* connection) const override;
  // IndexNow tells no quota: no request, no "remain".
  SendResult QueryQuota() const override { return {}; }

 private:
  IndexNowTargetOptions options_;
};

}  // namespace quorvel::cli
