/*
 * Maps the submission options onto one web request, then moves the response's status, body, code,
 * headers and report into the reply.
 */
#include "job/submit_request.h"

#include <utility>

#include "net/web_request.h"

namespace quorvel {
SubmitReply SubmitRequest(const SubmitRequestOptions& options) {
  // windowRules switches four parameters together. The window gets an empty proxy with
  // ProxyRule::GivenOnly, browser redirects, and keepBodyBytes 0. Otherwise the request takes the
  // given proxy or the environment's, submission redirects, and kKeptReplyBytes.
  WebResponse response = SendWebRequest(
      options.method,
      {.url = options.api,
       .body = options.body,
       .headers = options.extraHeaders,
       .proxy = options.windowRules ? Text() : options.proxy,
       .timeoutSeconds = options.timeoutSeconds,
       .redirects = options.windowRules ? RedirectRule::Browser : RedirectRule::Submission,
       .proxyRule = options.windowRules ? ProxyRule::GivenOnly : ProxyRule::UrlOrEnvironment,
       .stop = options.stop,
       .connection = options.connection,
       .caFile = options.caFile,
       .keepBodyBytes = options.windowRules ? 0 : kKeptReplyBytes});
  SubmitReply reply;
  reply.status = std::move(response.status);
  reply.body = std::move(response.body);
  reply.httpStatus = response.httpStatus;
  reply.headers = std::move(response.headers);
  reply.report = std::move(response.report);
  return reply;
}

}  // namespace quorvel
