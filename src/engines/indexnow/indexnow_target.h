#pragma once
// IndexNow (shared by Bing, Yandex, Seznam, Naver and others): one POST per host to the endpoint,
// a JSON body {"host", "key", "keyLocation", "urlList"} with at most 10,000 links. The site
// proves it owns the key by serving it in a text file, at its root or at "keyLocation".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engines/indexnow/indexnow_engine.h"
#include "engines/indexnow/indexnow_protocol.h"
#include "engines/target.h"
#include "engines/transport.h"
#include "text/text.h"

namespace quorvel::cli {

inline constexpr std::string_view kIndexNowEndpoint = "https://api.indexnow.org/indexnow";

struct IndexNowTargetOptions {
  Text endpoint;
  std::string key;
  std::string keyLocation;  // empty: left out, the key file is at each host's root
  Transport transport;
  // Where a key file is fetched from, given its address; empty: that address (tests serve every
  // site's key files from one loopback server).
  std::function<std::string(const std::string& keyFileUrl)> keyFileAddress;
};

class IndexNowTarget : public Target {
 public:
  explicit IndexNowTarget(IndexNowTargetOptions options);
  std::string Site() const override;
  std::size_t MaxLinksPerRequest() const override { return kIndexNowMaxLinks; }
  std::string RequestGroup(const Link& link) const override;
  // Links without an http or https host are not valid for IndexNow: they are judged so at once,
  // and no request is made. Before the first request for a host its key file is fetched: unless
  // it answers 2xx with the key as its first line, nothing is sent for that host (an engine that
  // cannot verify the key would take the links with 202 and drop them later).
  SendResult Send(std::span<const Link> links, KeptConnection* connection) const override;
  // IndexNow tells no quota: no request, no "remain".
  SendResult QueryQuota() const override { return {}; }

 private:
  // The verdict for `links` when the host's key file does not let them go; nothing when it does.
  std::optional<SendResult> KeyFileVerdict(const std::string& host,
                                           std::span<const Link> links) const;

  IndexNowTargetOptions options_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::string> keyFiles_;  // by host: empty, or why nothing goes
};

}  // namespace quorvel::cli
