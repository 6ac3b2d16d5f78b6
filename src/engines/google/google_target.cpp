/*
 * Sends links to Google's Indexing API as one service account. The constructor gives a GoogleToken
 * for the indexing scope the account's email, token URI, key and transport, and strips the
 * endpoint's trailing slashes so the API paths can be appended. Send first asks that token for an
 * access token; without one, every link gets the token's failure. With one, it posts either a
 * single publish call or a multipart/mixed batch to /batch. The protocol's judge functions read
 * the reply, and the Retry-After header is passed on with it.
 */
#include "engines/google/google_target.h"

#include <algorithm>

#include "engines/google/google_protocol.h"
#include "engines/retry_after.h"
#include "messages/messages.h"
#include "net/headers.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kPublishPath = "/v3/urlNotifications:publish";
constexpr std::string_view kBatchBoundary = "quorvel_batch_boundary";

SubmitReply Post(const Text& url, const Text& body, const Text& headers,
                 const GoogleTargetOptions& options, KeptConnection* connection) {
  return SendEngineRequest(
      options.transport, {.url = url, .body = body, .headers = headers, .connection = connection});
}

Text WithoutTrailingSlash(Text endpoint) {
  while (endpoint.ends_with('/')) endpoint.pop_back();
  return endpoint;
}

}  // namespace

// token_ reads options_ after the move; this works only because options_ is declared before
// token_, and members are built in declaration order.
GoogleTarget::GoogleTarget(GoogleTargetOptions options)
    : Target(kGoogleEngine),
      options_(std::move(options)),
      token_({.clientEmail = options_.account.clientEmail,
              .tokenUri = options_.account.tokenUri,
              .key = options_.key,
              .scope = std::string(kIndexingScope),
              .transport = options_.transport}) {
  options_.endpoint = WithoutTrailingSlash(options_.endpoint);
}

std::string GoogleTarget::Site() const {
  return GoogleSite(options_.endpoint, options_.account.clientEmail);
}

std::size_t GoogleTarget::MaxLinksPerRequest() const {
  // A batch of 0 gives 1 and a batch of 250 gives 100, so a request never carries more calls than
  // kGoogleMaxBatch.
  return std::clamp<std::size_t>(options_.batch, 1, kGoogleMaxBatch);
}

SendResult GoogleTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  const AccessToken token = token_.Get();
  if (token.token.empty()) {
    // Every link of the request gets what the token's failure gives one.
    RequestVerdict verdict = token.failure;
    // The token's failure holds exactly one link verdict, so front() has a value; three links get
    // three copies of it.
    verdict.links.assign(links.size(), token.failure.links.front());
    return {.httpStatus = token.httpStatus, .verdict = verdict, .retryAfter = token.retryAfter};
  }
  const Text authorization = "Authorization: Bearer " + token.token;
  // Read once before posting and handed to RetryAfter along with the reply's headers.
  const std::int64_t now = SecondsNow(options_.transport.now);
  // A lone publish call is made only when batching is off and exactly one link came. With a batch
  // above 1, even a single link goes through /batch.
  if (options_.batch <= 1 && links.size() == 1) {
    const SubmitReply reply =
        Post(options_.endpoint + std::string(kPublishPath), PublishBody(links.front().shown),
             authorization + "\r\nContent-Type: application/json", options_, connection);
    return {.httpStatus = reply.httpStatus,
            .verdict =
                JudgeGoogleReply(reply.httpStatus, reply.status, reply.body,
                                 options_.account.clientEmail, ContextOf(reply, options_.endpoint)),
            .retryAfter = RetryAfter(reply.headers, now)};
  }
  // The shown forms are copied in order, so the i-th link becomes part "item<i>", and the batch
  // judge matches it back by that number or by position.
  std::vector<std::string> shown;
  shown.reserve(links.size());
  for (const Link& link : links) shown.push_back(link.shown);
  const SubmitReply reply = Post(
      options_.endpoint + "/batch", BatchRequestBody(kBatchBoundary, kPublishPath, shown),
      authorization + "\r\nContent-Type: multipart/mixed; boundary=" + std::string(kBatchBoundary),
      options_, connection);
  return {.httpStatus = reply.httpStatus,
          .verdict = JudgeGoogleBatchReply(reply.httpStatus, reply.status,
                                           HeaderValue(reply.headers, "Content-Type"), reply.body,
                                           links.size(), options_.account.clientEmail,
                                           ContextOf(reply, options_.endpoint)),
          .retryAfter = RetryAfter(reply.headers, now)};
}

}  // namespace quorvel::cli
