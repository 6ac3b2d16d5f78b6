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

#include "cli/target.h"
#include "text/text.h"

namespace quorvel::cli {

inline constexpr std::size_t kIndexNowMaxLinks = 10000;
inline constexpr std::string_view kIndexNowEndpoint = "https://api.indexnow.org/indexnow";

struct IndexNowTargetOptions {
  Text endpoint;
  std::string key;
  std::string keyLocation;  // empty: left out, the key file is at each host's root
  int timeoutSeconds = 0;   // < 1: WebRequest's default
  Text caFile;              // certificates trusted besides the system's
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

// IndexNow's rule for a key: 8 to 128 characters of a-z, A-Z, 0-9 and "-".
bool IsIndexNowKey(std::string_view key);

// The host of an http or https link, lower-cased, without user information and port; empty for
// anything else.
std::string IndexNowHost(std::string_view link);

// The JSON body of one request: the links' UTF-8 forms under one host.
std::string IndexNowBody(const std::string& host, const IndexNowTargetOptions& options,
                         std::span<const Link> links);

}  // namespace quorvel::cli
