#pragma once
// Google's Indexing API without the network: the OAuth 2.0 JWT bearer assertion of a service
// account, the token endpoint's reply, the publish call's body, the multipart/mixed batch of up
// to 100 calls and its reply, and what each reply means for the links.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engines/failure_reason.h"
#include "engines/verdict.h"

namespace quorvel {
class RsaPrivateKey;
}

namespace quorvel::cli {

inline constexpr std::string_view kIndexingScope = "https://www.googleapis.com/auth/indexing";
inline constexpr std::string_view kJwtBearerGrant = "urn:ietf:params:oauth:grant-type:jwt-bearer";
inline constexpr std::int64_t kAssertionLifetime = 3600;  // the longest Google takes
inline constexpr std::size_t kGoogleMaxBatch = 100;

// Google's error object: {"error": {"code", "message", "status", "details": [{"@type",
// "reason", "metadata": {…}}], "errors": [{"reason", "message"}]}}; the older "errors" list still
// comes from some front ends. Empty when the body holds none.
struct GoogleApiError {
  std::string message;
  std::string status;
  std::vector<std::string> reasons;
  std::string metadata;  // every metadata value, "name=value " each
};
GoogleApiError ReadGoogleError(std::string_view body);

// "HTTP 403: <the error's message>", for a message.
std::string GoogleStatusWords(int httpStatus, const GoogleApiError& error);

// The key under which the history keeps what an account did through an endpoint: the endpoint's
// host and the account (another account is another owner).
std::string GoogleSite(std::string_view endpoint, const std::string& clientEmail);

// base64url without padding (RFC 7515).
std::string Base64Url(std::string_view bytes);
std::optional<std::string> DecodeBase64Url(std::string_view text);

// header.claims.signature, RS256, for `scope` (scopes space separated); nothing when the
// signature cannot be made.
std::optional<std::string> MakeAssertion(const std::string& clientEmail,
                                         const std::string& tokenUri, std::int64_t now,
                                         const RsaPrivateKey& key,
                                         std::string_view scope = kIndexingScope);

// The form body posted to the token endpoint.
std::string TokenRequestBody(std::string_view assertion);

struct TokenReply {
  std::string accessToken;  // empty when the reply holds none
  std::int64_t expiresIn = 0;
  std::string error;  // "error" and "error_description", for a message
};
TokenReply ParseTokenReply(std::string_view body);

// {"url": …, "type": "URL_UPDATED"}
std::string PublishBody(std::string_view link);

// One part of a multipart/mixed reply: an HTTP response.
struct BatchPart {
  std::string contentId;  // the part's Content-ID without its angle brackets; may be empty
  int httpStatus = 0;     // 0 when the part holds no readable status line
  std::string body;
};

// The boundary of a Content-Type value ("multipart/mixed; boundary=x"), quoted or not.
std::string MultipartBoundary(std::string_view contentType);

// The request body of a batch: one application/http part per link, Content-ID "item<i>" (from
// 1), each a POST of PublishBody to `publishPath`.
std::string BatchRequestBody(std::string_view boundary, std::string_view publishPath,
                             std::span<const std::string> links);

// The parts between the boundaries, in order; empty when the body has no such part.
std::vector<BatchPart> ParseBatchReply(std::string_view boundary, std::string_view body);

// A publish call's reply: 2xx accepted; 429 or RESOURCE_EXHAUSTED: the quota is spent; 403 about
// ownership: refused, saying to make `clientEmail` an owner in Search Console; 401 and other 403:
// refused, the run stops; 400: not valid; 5xx and no reply: failed, may be tried again.
// A publish request's verdict for its one link; `transportStatus` is WebRequest's (CP936);
// `context` tells why no reply came.
RequestVerdict JudgeGoogleReply(int httpStatus, const Text& transportStatus, std::string_view body,
                                const std::string& clientEmail, const ReplyContext& context = {});

// A batch's verdict: each link by its part (matched by Content-ID "response-item<i>", else by
// order); a link without a part failed, with the reason the reply could not be read.
RequestVerdict JudgeGoogleBatchReply(int httpStatus, const Text& transportStatus,
                                     std::string_view contentType, std::string_view body,
                                     std::size_t links, const std::string& clientEmail,
                                     const ReplyContext& context = {});

}  // namespace quorvel::cli
