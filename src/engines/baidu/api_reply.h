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

#include "engines/failure_reason.h"
#include "engines/verdict.h"

namespace quorvel::cli {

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

// `transportStatus` is WebRequest's status text (CP936) for a request without reply; `links`
// are the shown forms of the links sent; `context` tells why no reply came, or that it was cut.
RequestVerdict JudgeReply(int httpStatus, const Text& transportStatus, std::string_view body,
                          std::span<const std::string> links, const ReplyContext& context = {});

}  // namespace quorvel::cli
