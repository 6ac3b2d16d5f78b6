#pragma once
// The link-submission API's replies. A 200 reply is a JSON object with "success", "remain" and
// optionally the lists "not_same_site" and "not_valid"; the daily type's (an address with
// "type=daily") counts its own quota in "success_daily" and "remain_daily" instead. A 4xx reply
// has "error" and "message" ("token is not valid", "over quota", "site error", "empty content",
// ...), the same for both types.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engines/failure_reason.h"
#include "engines/verdict.h"

namespace quorvel::cli {

struct ApiReply {
  bool isObject = false;  // the body is one JSON object
  std::optional<std::int64_t> success;
  std::optional<std::int64_t> remain;
  std::optional<std::int64_t> successDaily;
  std::optional<std::int64_t> remainDaily;
  std::optional<std::int64_t> error;
  std::string message;
  std::vector<std::string> notSameSite;
  std::vector<std::string> notValid;

  // A reply of the daily type: it tells "success_daily" or "remain_daily", and only those count.
  bool Daily() const { return successDaily.has_value() || remainDaily.has_value(); }
  // The links taken and the quota left, of whichever type the reply is.
  std::optional<std::int64_t> Success() const { return Daily() ? successDaily : success; }
  std::optional<std::int64_t> Remain() const { return Daily() ? remainDaily : remain; }
};

// Never throws: a body that is no JSON object gives isObject == false; fields of the wrong type
// are left out.
ApiReply ParseApiReply(std::string_view body);

// `transportStatus` is WebRequest's status text (CP936) for a request without reply; `links`
// are the shown forms of the links sent; `context` tells why no reply came, or that it was cut.
RequestVerdict JudgeReply(int httpStatus, const Text& transportStatus, std::string_view body,
                          std::span<const std::string> links, const ReplyContext& context = {});

}  // namespace quorvel::cli
