#pragma once
// Shenma's link push without the network. The address the Shenma webmaster platform gives
// ("https://data.zhanzhang.sm.cn/push?site=…&user_name=…&resource_name=mip_add&token=…") takes
// a text/plain POST of links, one per line. Its JSON reply says it all in "returnCode": 200 the
// links are taken (the engine checks them later), 201 the token is not valid, 202 today's quota
// is spent, 400 the request is refused ("errorMsg" says why), 500 a server error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engines/failure_reason.h"
#include "engines/verdict.h"

namespace quorvel::cli {

// Links per request with --batch: the bound the platform's own examples keep to.
inline constexpr std::size_t kShenmaMaxBatch = 2000;

struct ShenmaReply {
  bool isObject = false;  // the body is one JSON object
  std::optional<std::int64_t> returnCode;
  std::string errorMsg;
};

// Never throws: a body that is no JSON object gives isObject == false; fields of the wrong type
// are left out.
ShenmaReply ParseShenmaReply(std::string_view body);

// The body of one request: the links' UTF-8 forms, one per line.
std::string ShenmaBody(std::span<const Link> links);

// `transportStatus` is WebRequest's status text (CP936) for a request without reply; `links` is
// how many links the request carried.
RequestVerdict JudgeShenmaReply(int httpStatus, const Text& transportStatus, std::string_view body,
                                std::size_t links, const ReplyContext& context = {});

}  // namespace quorvel::cli
