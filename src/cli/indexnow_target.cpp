#include "cli/indexnow_target.h"

#include "cli/baidu_target.h"
#include "cli/retry_after.h"
#include "push/submit_request.h"

namespace quorvel::cli {

IndexNowTarget::IndexNowTarget(IndexNowTargetOptions options) : options_(std::move(options)) {}

std::string IndexNowTarget::Site() const { return ApiSite(options_.endpoint); }

std::string IndexNowTarget::RequestGroup(const Link& link) const {
  return IndexNowHost(link.shown);
}

SendResult IndexNowTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  const std::string host = links.empty() ? std::string() : IndexNowHost(links.front().shown);
  if (host.empty()) {
    SendResult result;
    result.verdict.links.assign(
        links.size(), {.outcome = Outcome::NotValid, .message = "no http or https address"});
    return result;
  }
  const SubmitReply reply =
      SubmitRequest({.api = options_.endpoint,
                     .body = IndexNowBody(host, options_.key, options_.keyLocation, links),
                     .extraHeaders = "Content-Type: application/json; charset=utf-8",
                     .timeoutSeconds = options_.timeoutSeconds,
                     .connection = connection,
                     .caFile = options_.caFile,
                     .proxy = options_.proxy});
  return {
      .httpStatus = reply.httpStatus,
      .verdict = JudgeIndexNowReply(reply.httpStatus, reply.status, reply.body, links.size(),
                                    {.report = reply.report, .host = HostOf(options_.endpoint)}),
      .retryAfter = RetryAfter(reply.headers, SecondsNow(options_.now))};
}

}  // namespace quorvel::cli
