/*
 * Turns an IndexNow HTTP status into a verdict that judges every link of the request alike. No
 * reply (status 0), 429 and 5xx are failures marked for retry. Other 4xx statuses are refusals,
 * and 200 and 202 accept. Any other status fails without retry being set. Messages join the
 * status, its known meaning and any message the body carries.
 */
#include "cli/indexnow_reply.h"

#include <string>

#include "text/encoding.h"

namespace quorvel::cli {
namespace {

RequestVerdict AllLinks(std::size_t count, Outcome outcome, std::string message) {
  RequestVerdict verdict;
  // The message is copied into each link's verdict before it is moved into the request's.
  verdict.links.assign(count, LinkVerdict{.outcome = outcome, .message = message});
  verdict.message = std::move(message);
  return verdict;
}

std::string Meaning(int httpStatus) {
  switch (httpStatus) {
    case 202:
      return "received; the key is yet to be checked";
    case 400:
      return "bad request";
    case 403:
      return "the key is not valid";
    case 422:
      return "the links do not match the host or the key";
    case 429:
      return "too many requests";
    default:
      // An unknown status has no meaning, so StatusMessage shows only the number and any body
      // message.
      return {};
  }
}

// Example: 403 with a body message "x" gives "HTTP 403: the key is not valid (x)". A 418 with no
// body message gives "HTTP 418".
std::string StatusMessage(int httpStatus, std::string_view body) {
  std::string message = "HTTP " + std::to_string(httpStatus);
  if (const std::string meaning = Meaning(httpStatus); !meaning.empty()) message += ": " + meaning;
  if (const ApiReply reply = ParseApiReply(body); !reply.message.empty()) {
    message += " (" + reply.message + ")";
  }
  return message;
}

}  // namespace

RequestVerdict JudgeIndexNowReply(int httpStatus, const Text& transportStatus,
                                  std::string_view body, std::size_t links) {
  if (httpStatus == 0) {
    RequestVerdict verdict = AllLinks(links, Outcome::Failed, Cp936ToUtf8(transportStatus));
    verdict.retry = true;
    return verdict;
  }
  if (httpStatus == 200) return AllLinks(links, Outcome::Accepted, "");
  if (httpStatus == 202) return AllLinks(links, Outcome::Accepted, Meaning(202));
  // This is checked before the 4xx branch, so 429 becomes a retried failure instead of a refusal.
  if (httpStatus == 429 || httpStatus >= 500) {
    RequestVerdict verdict = AllLinks(links, Outcome::Failed, StatusMessage(httpStatus, body));
    verdict.retry = true;
    return verdict;
  }
  if (httpStatus >= 400) return AllLinks(links, Outcome::Refused, StatusMessage(httpStatus, body));
  // Covers 1xx, other 2xx and 3xx statuses, such as 204 or 301.
  return AllLinks(links, Outcome::Failed, "unexpected HTTP " + std::to_string(httpStatus));
}

}  // namespace quorvel::cli
