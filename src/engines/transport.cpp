/*
 * Adapts one engine request and the run's transport settings to SubmitRequest, and derives from a
 * reply the failure context and Retry-After wait that a verdict needs.
 */
#include "engines/transport.h"

#include "engines/retry_after.h"

namespace quorvel::cli {

SubmitReply SendEngineRequest(const Transport& transport, const EngineRequest& request) {
  return SubmitRequest({.api = request.url,
                        .body = request.body,
                        .extraHeaders = request.headers,
                        .timeoutSeconds = transport.timeoutSeconds,
                        .stop = transport.stop,
                        .connection = request.connection,
                        .caFile = transport.caFile,
                        .proxy = transport.proxy,
                        .method = request.method});
}

ReplyContext ContextOf(const SubmitReply& reply, const Text& url) {
  return {.report = reply.report, .host = HostOf(url)};
}

std::optional<std::chrono::seconds> RetryAfterOf(const SubmitReply& reply,
                                                 const Transport& transport) {
  // SecondsNow turns the transport's clock into the current second, so a Retry-After given as a
  // date becomes a wait measured from that moment.
  return RetryAfter(reply.headers, SecondsNow(transport.now));
}

}  // namespace quorvel::cli
