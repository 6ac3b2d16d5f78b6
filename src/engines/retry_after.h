#pragma once
// The Retry-After header of a reply: how long a server asks to be left alone before the next
// request.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quorvel::cli {

// The wait a raw response header block's Retry-After asks for: delay-seconds, or an HTTP date
// (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT") taken against `now` (seconds since 1970, UTC).
// A date in the past gives 0. Nothing when there is no such header or its value cannot be read.
std::optional<std::chrono::seconds> RetryAfter(std::string_view headerBlock, std::int64_t now);

// Seconds since 1970, UTC, from `clock`, or from the system's clock when none is given.
std::int64_t SecondsNow(const std::function<std::int64_t()>& clock);

}  // namespace quorvel::cli
