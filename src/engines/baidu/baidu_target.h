#pragma once
// Baidu's link-submission API ("http://data.zz.baidu.com/urls?site=…&token=…"), of the ordinary
// or the daily type ("…&type=daily"): the same requests, each type an engine of its own. Per
// link, each request is the window's own (the shared SubmitRequest, the link as the whole body;
// over a kept connection, the same WebRequest call with the connection named); in batches, the
// links go one per line as text/plain, at most 2000 per request.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engines/engine_description.h"
#include "engines/target.h"
#include "engines/transport.h"
#include "text/text.h"

namespace quorvel::cli {

inline constexpr std::size_t kBaiduMaxBatch = 2000;

struct BaiduTargetOptions {
  Text api;
  Text extraHeaders;      // CR LF separated
  std::size_t batch = 0;  // 0: one request per link; else links per request (1..2000)
  Transport transport;
};

class BaiduTarget : public Target {
 public:
  // `engine` is kBaiduEngine or kBaiduDailyEngine, as the address's type is.
  BaiduTarget(const EngineDescription& engine, BaiduTargetOptions options);
  std::string Site() const override;
  std::string SiteOrigin() const override;
  std::size_t MaxLinksPerRequest() const override;
  SendResult Send(std::span<const Link> links, KeptConnection* connection) const override;
  SendResult QueryQuota() const override;

 private:
  BaiduTargetOptions options_;
};

}  // namespace quorvel::cli
