#pragma once
// IndexNow's replies. The status code says it all: 200 and 202 (the key is yet to be checked)
// accept every link of the request; 400 bad request, 403 key not valid, 422 links that do not
// match the host or the key; 429 too many requests. An error body may carry a JSON "message".
#include <cstddef>
#include <string_view>

#include "cli/api_reply.h"

namespace quorvel::cli {

// `transportStatus` is WebRequest's status text (CP936) for a request without reply; `links` is
// how many links the request carried.
RequestVerdict JudgeIndexNowReply(int httpStatus, const Text& transportStatus,
                                  std::string_view body, std::size_t links);

}  // namespace quorvel::cli
