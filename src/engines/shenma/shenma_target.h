#pragma once
// Shenma's link push: the platform's address (its token inside) takes links one per line as
// text/plain, one per request or, with --batch N, up to min(N, 2000). The token goes only into
// the request address: the history's site is the address's host, path and "site" parameter.
#include <cstddef>

#include "engines/target.h"
#include "engines/transport.h"
#include "text/text.h"

namespace quorvel::cli {

struct ShenmaTargetOptions {
  Text api;               // the platform's push address with its token
  std::size_t batch = 0;  // 0: one request per link; else links per request (1..2000)
  Transport transport;
};

class ShenmaTarget : public Target {
 public:
  explicit ShenmaTarget(ShenmaTargetOptions options);
  std::string Site() const override;
  std::string SiteOrigin() const override;
  std::size_t MaxLinksPerRequest() const override;
  SendResult Send(std::span<const Link> links, KeptConnection* connection) const override;
  // Shenma tells no quota: the result holds none.
  SendResult QueryQuota() const override;

 private:
  ShenmaTargetOptions options_;
};

}  // namespace quorvel::cli
