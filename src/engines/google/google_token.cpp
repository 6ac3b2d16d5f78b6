/*
 * Gets and caches one OAuth access token for a service account. Get holds a mutex for its whole
 * run, so threads that call it together wait while one of them asks the endpoint, and then reuse
 * what it got. A cached token stays in use while more than the margin remains before it expires.
 * Otherwise Get signs an assertion with the key, posts it as a form to the token URI and sorts the
 * reply into four cases: no reply, retryable (5xx or 429), refused, or a new token whose expiry is
 * stored.
 */
#include "engines/google/google_token.h"

#include "engines/google/google_protocol.h"
#include "engines/retry_after.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// A token this close to its end is asked for again: a request may take that long.
constexpr std::int64_t kTokenMargin = 120;

}  // namespace

GoogleToken::GoogleToken(GoogleTokenOptions options) : options_(std::move(options)) {}

AccessToken GoogleToken::Get() const {
  std::lock_guard lock(mutex_);
  const std::int64_t now = SecondsNow(options_.transport.now);
  // With expires_ at 10000, a call at 9879 reuses the token, because 9879 + 120 < 10000; a call at
  // 9880 asks for a new one.
  if (!token_.empty() && now + kTokenMargin < expires_) return {.token = token_};
  // Cleared before asking, so a failed request leaves behind no expiring token for a later call to
  // reuse.
  token_.clear();
  AccessToken out;
  const auto fail = [&out](Outcome outcome, const std::string& message, bool retry,
                           FailureReason reason = FailureReason::None) {
    out.failure = AllLinks(1, outcome, message, reason);
    out.failure.retry = retry;
    // Retryable failures keep the run going; every other failure here ends the run.
    out.failure.stopRun = !retry;
    return out;
  };
  const std::optional<std::string> assertion =
      options_.key ? MakeAssertion(options_.clientEmail, options_.tokenUri, now, *options_.key,
                                   options_.scope)
                   : std::nullopt;
  // A missing key or a failed signature stops the run, since asking again would fail the same way.
  if (!assertion) return fail(Outcome::Failed, Tr("the token request could not be signed"), false);
  const SubmitReply reply = SendEngineRequest(
      options_.transport, {.url = options_.tokenUri,
                           .body = TokenRequestBody(*assertion),
                           .headers = "Content-Type: application/x-www-form-urlencoded"});
  out.httpStatus = reply.httpStatus;
  out.retryAfter = RetryAfterOf(reply, options_.transport);
  // Status 0 means no HTTP reply came; the verdict is built from the transport's status, and every
  // message is prefixed "token request:".
  if (reply.httpStatus == 0) {
    out.failure = NoReplyVerdict(reply.status, ContextOf(reply, options_.tokenUri), 1);
    for (LinkVerdict& v : out.failure.links) v.message = Tr("token request: {}", v.message);
    out.failure.message = Tr("token request: {}", out.failure.message);
    return out;
  }
  const TokenReply token = ParseTokenReply(reply.body);
  if (reply.httpStatus >= 500 || reply.httpStatus == 429) {
    return fail(Outcome::Failed,
                Tr("token request: {}", "HTTP " + std::to_string(reply.httpStatus)), true,
                FailureReason::Http);
  }
  // A 200 reply without an access_token counts as a refusal, just like a 4xx.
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
  // An absent or non-positive expires_in falls back to kAssertionLifetime, so the token is cached
  // for 3600 seconds.
  expires_ = now + (token.expiresIn > 0 ? token.expiresIn : kAssertionLifetime);
  out.token = token_;
  return out;
}

}  // namespace quorvel::cli
