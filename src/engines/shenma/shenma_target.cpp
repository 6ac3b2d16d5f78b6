/*
 * Builds each Shenma push request from the options and turns its reply into a verdict. Send joins
 * the links into one text/plain body and sends it through the run's transport. It then hands the
 * HTTP status, the body and the link count to JudgeShenmaReply, and reads any Retry-After against
 * the transport's clock.
 */
#include "engines/shenma/shenma_target.h"

#include <algorithm>

#include "engines/engine_address.h"
#include "engines/shenma/shenma_engine.h"
#include "engines/shenma/shenma_protocol.h"

namespace quorvel::cli {

ShenmaTarget::ShenmaTarget(ShenmaTargetOptions options)
    : Target(kShenmaEngine), options_(std::move(options)) {}

std::string ShenmaTarget::Site() const { return ApiSite(options_.api); }

std::string ShenmaTarget::SiteOrigin() const { return SiteParameterOrigin(options_.api); }

std::size_t ShenmaTarget::MaxLinksPerRequest() const {
  // A batch of 0 means one link per request, and any larger setting is capped at kShenmaMaxBatch:
  // --batch 5000 gives 2000, and --batch 300 gives 300.
  return options_.batch == 0 ? 1 : std::min(options_.batch, kShenmaMaxBatch);
}

SendResult ShenmaTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  const SubmitReply reply =
      SendEngineRequest(options_.transport, {.url = options_.api,
                                             .body = ShenmaBody(links),
                                             .headers = "Content-Type: text/plain",
                                             .connection = connection});
  return {.httpStatus = reply.httpStatus,
          .verdict = JudgeShenmaReply(reply.httpStatus, reply.status, reply.body, links.size(),
                                      ContextOf(reply, options_.api)),
          .retryAfter = RetryAfterOf(reply, options_.transport)};
}

SendResult ShenmaTarget::QueryQuota() const { return {}; }

}  // namespace quorvel::cli
