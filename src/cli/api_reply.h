#pragma once
// The link-submission API's replies. A 200 reply is a JSON object with "success", "remain" and
// optionally the lists "not_same_site" and "not_valid"; a 4xx reply has "error" and "message"
// ("token is not valid", "over quota", "site error", "empty content", ...).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/failure_reason.h"
#include "cli/link_outcome.h"

namespace quorvel::cli {

// Larger replies are not read: the API's are a few hundred bytes, or a list of at most 2000 links.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{8} << 20;

struct ApiReply {
  bool isObject = false;  // the body is one JSON object
  std::optional<std::int64_t> success;
  std::optional<std::int64_t> remain;
  std::optional<std::int64_t> error;
  std::string message;
  std::vector<std::string> notSameSite;
  std::vector<std::string> notValid;
};

// Never throws: a body that is no JSON object gives isObject == false; fields of the wrong type
// are left out.
ApiReply ParseApiReply(std::string_view body);

struct LinkVerdict {
  Outcome outcome = Outcome::Failed;
  std::string message;
  std::string reason;  // why it failed (failure_reason.h); empty when the engine said why
  bool operator==(const LinkVerdict&) const = default;
};

// What one request's reply means for each link it carried and for the run.
struct RequestVerdict {
  std::vector<LinkVerdict> links;  // one per link, in the order sent
  bool retry = false;              // 5xx, 429 or no reply: the same request may be tried again
  bool quotaExhausted = false;     // nothing more can be sent today
  bool stopRun = false;            // the request was refused as a whole (token, site)
  std::optional<std::int64_t> remain;
  std::string message;  // about the request as a whole, UTF-8
};

// `transportStatus` is WebRequest's status text (CP936) for a request without reply; `links`
// are the shown forms of the links sent; `context` tells why no reply came, or that it was cut.
RequestVerdict JudgeReply(int httpStatus, const Text& transportStatus, std::string_view body,
                          std::span<const std::string> links, const ReplyContext& context = {});

}  // namespace quorvel::cli
