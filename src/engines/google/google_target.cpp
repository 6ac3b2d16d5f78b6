#include "engines/google/google_target.h"

#include <algorithm>

#include "engines/engine_address.h"
#include "engines/google/google_protocol.h"
#include "engines/retry_after.h"
#include "messages/messages.h"
#include "net/headers.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kPublishPath = "/v3/urlNotifications:publish";
constexpr std::string_view kBatchBoundary = "quorvel_batch_boundary";
// A token this close to its end is asked for again: a request may take that long.
constexpr std::int64_t kTokenMargin = 120;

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

GoogleTarget::GoogleTarget(GoogleTargetOptions options)
    : Target(kGoogleEngine), options_(std::move(options)) {
  options_.endpoint = WithoutTrailingSlash(options_.endpoint);
}

std::string GoogleTarget::Site() const {
  return ApiSite(options_.endpoint) + "?account=" + options_.account.clientEmail;
}

std::size_t GoogleTarget::MaxLinksPerRequest() const {
  return std::clamp<std::size_t>(options_.batch, 1, kGoogleMaxBatch);
}

std::string GoogleTarget::AccessToken(std::size_t links, SendResult& failure) const {
  std::lock_guard lock(tokenMutex_);
  const std::int64_t now = SecondsNow(options_.transport.now);
  if (!token_.empty() && now + kTokenMargin < tokenExpires_) return token_;
  token_.clear();
  const auto fail = [&](Outcome outcome, const std::string& message, bool retry,
                        FailureReason reason = FailureReason::None) {
    failure.verdict.links.assign(links, {.outcome = outcome, .message = message, .reason = reason});
    failure.verdict.message = message;
    failure.verdict.retry = retry;
    failure.verdict.stopRun = !retry;
    return std::string();
  };
  const std::optional<std::string> assertion =
      options_.key ? MakeAssertion(options_.account.clientEmail, options_.account.tokenUri, now,
                                   *options_.key)
                   : std::nullopt;
  if (!assertion) return fail(Outcome::Failed, Tr("the token request could not be signed"), false);
  const Text& tokenUri = options_.account.tokenUri;
  const SubmitReply reply =
      Post(tokenUri, TokenRequestBody(*assertion),
           "Content-Type: application/x-www-form-urlencoded", options_, nullptr);
  failure.httpStatus = reply.httpStatus;
  failure.retryAfter = RetryAfter(reply.headers, now);
  if (reply.httpStatus == 0) {
    failure.verdict = NoReplyVerdict(reply.status, ContextOf(reply, tokenUri), links);
    for (LinkVerdict& v : failure.verdict.links) v.message = Tr("token request: {}", v.message);
    failure.verdict.message = Tr("token request: {}", failure.verdict.message);
    return {};
  }
  const TokenReply token = ParseTokenReply(reply.body);
  if (reply.httpStatus >= 500 || reply.httpStatus == 429) {
    return fail(Outcome::Failed,
                Tr("token request: {}", "HTTP " + std::to_string(reply.httpStatus)), true,
                FailureReason::Http);
  }
  if (reply.httpStatus != 200 || token.accessToken.empty()) {
    const std::string status = std::to_string(reply.httpStatus);
    return fail(Outcome::Refused,
                token.error.empty()
                    ? Tr("the token endpoint refused the service account: HTTP {}", status)
                    : Tr("the token endpoint refused the service account: HTTP {}: {}", status,
                         token.error),
                false);
  }
  token_ = token.accessToken;
  tokenExpires_ = now + (token.expiresIn > 0 ? token.expiresIn : kAssertionLifetime);
  return token_;
}

SendResult GoogleTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  SendResult result;
  const std::string token = AccessToken(links.size(), result);
  if (token.empty()) return result;
  const Text authorization = "Authorization: Bearer " + token;
  const std::int64_t now = SecondsNow(options_.transport.now);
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
