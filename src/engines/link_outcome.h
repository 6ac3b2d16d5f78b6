#pragma once
// What an engine did with each link, and the names its output and history use for that.
#include <cstdint>
#include <string_view>

#include "sources/link.h"

namespace quorvel::cli {

enum class Outcome : std::uint8_t {
  Accepted,
  NotSameSite,
  NotValid,
  QuotaExhausted,  // sent, and refused because the day's quota was used up
  Refused,         // a 4xx reply, or a 200 that did not count the link
  Failed,          // no usable reply after every retry
  Skipped,         // the same site accepted it recently; not sent
  NotSent,         // the run stopped (quota, refused token) before its turn
  WouldSend,       // --dry-run
};

inline constexpr int kOutcomeCount = 9;

std::string_view OutcomeName(Outcome outcome);

}  // namespace quorvel::cli
