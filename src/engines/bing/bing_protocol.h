#pragma once
// Bing Webmaster's URL Submission API without the network. GetUrlSubmissionQuota answers
// {"d": {"DailyQuota": n, "MonthlyQuota": m}}; SubmitUrlBatch takes {"siteUrl", "urlList"} (at
// most 500 links) and answers {"d": null}, or an error object {"ErrorCode": n, "Message": …}.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engines/failure_reason.h"
#include "engines/verdict.h"

namespace quorvel::cli {

inline constexpr std::size_t kBingMaxBatch = 500;

// The site a link belongs to at Bing: "scheme://host[:port]", scheme and host lower-cased; empty
// for a link that is no http or https address.
std::string BingSite(std::string_view link);

// A query value as the API's addresses carry it: every byte but letters, digits and "-._~"
// percent-encoded.
std::string PercentEncoded(std::string_view text);

// The JSON body of one SubmitUrlBatch.
std::string BingSubmitBody(const std::string& siteUrl, std::span<const Link> links);

// The daily quota left, from GetUrlSubmissionQuota's reply; nothing when the reply tells none.
std::optional<std::int64_t> ParseBingQuota(std::string_view body);

struct BingError {
  std::optional<std::int64_t> code;
  std::string message;
};
// The error object of a reply, at the top or under "d"; no code when there is none.
BingError ParseBingError(std::string_view body);

// What a reply's status and error object say, by the same rules for every method.
enum class BingErrorKind : std::uint8_t {
  None,         // 2xx without an error code
  Throttled,    // ThrottleUser, ThrottleHost, or a message about the quota
  KeyNotValid,  // InvalidApiKey, UserBlocked, 401
  NotVerified,  // NotAuthorized, NotAllowed: the site is not verified for this key
  NotValid,     // InvalidUrl, InvalidParameter, 400
  Retry,        // InternalError, 5xx, 429
  Other,        // anything else
};
BingErrorKind ClassifyBingError(int httpStatus, const BingError& error);
// "HTTP 400, error 14: message" for the words.
std::string BingErrorDetail(int httpStatus, const BingError& error);

// A SubmitUrlBatch reply for `links` links: 200 without an error object accepts them all; the
// quota spent (ThrottleUser, ThrottleHost, or a message about the quota), an invalid key (the
// run stops), a site not verified for this key, and links not valid are each said plainly.
// `context` tells why no reply came.
RequestVerdict JudgeBingReply(int httpStatus, const Text& transportStatus, std::string_view body,
                              std::size_t links, const ReplyContext& context = {});

}  // namespace quorvel::cli
