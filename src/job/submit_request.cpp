#include "job/submit_request.h"

#include <utility>

#include "net/web_request.h"

namespace quorvel {
SubmitReply SubmitRequest(const SubmitRequestOptions& options) {
  SubmitReply reply;
  WebResponse response = SendWebRequest(
      options.method,
      {.url = options.api,
       .body = options.body,
       .headers = options.extraHeaders,
       .proxy = options.windowRules ? Text() : options.proxy,
       .timeoutSeconds = options.timeoutSeconds,
       .redirects = options.windowRules ? RedirectRule::kBrowser : RedirectRule::kSubmission,
       .proxyRule = options.windowRules ? ProxyRule::kGivenOnly : ProxyRule::kUrlOrEnvironment,
       .stop = options.stop,
       .connection = options.connection,
       .caFile = options.caFile,
       .keepBodyBytes = options.windowRules ? 0 : kKeptReplyBytes,
       .report = &reply.report});
  reply.headers = std::move(response.headers);
  reply.status = std::move(response.status);
  reply.body = std::move(response.body);
  reply.httpStatus = HttpStatusCode(reply.headers);
  return reply;
}

int HttpStatusCode(const Text& responseHeaders) {
  // "HTTP/1.1 200 OK": three digits after the first space.
  const std::size_t space = responseHeaders.find(' ');
  if (space == Text::npos || responseHeaders.size() < space + 4) return 0;
  int code = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    const char c = responseHeaders[i];
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

}  // namespace quorvel
