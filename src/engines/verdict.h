#pragma once
// What one request's reply means: for each link it carried and for the run. Every engine's reply
// reader gives one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/failure_reason.h"
#include "engines/link_outcome.h"

namespace quorvel::cli {

// Larger replies are not read: the engines' are a few hundred bytes, or a list of a few thousand
// links.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{8} << 20;

struct LinkVerdict {
  Outcome outcome = Outcome::Failed;
  std::string message;
  FailureReason reason = FailureReason::None;  // why it failed; None when the engine said why
  bool operator==(const LinkVerdict&) const = default;
};

struct RequestVerdict {
  std::vector<LinkVerdict> links;  // one per link, in the order sent
  bool retry = false;              // 5xx, 429 or no reply: the same request may be tried again
  bool quotaExhausted = false;     // nothing more can be sent today
  bool stopRun = false;            // the request was refused as a whole (token, site)
  bool keyRefused = false;         // the engine says its key is not valid: a setting to fix
  bool stopped = false;  // the run's stop cut the request off: its links count as not sent
  std::optional<std::int64_t> remain;
  std::string message;  // about the request as a whole, UTF-8
};

// The same outcome, message and reason for all `count` links; the message is the request's too.
RequestVerdict AllLinks(std::size_t count, Outcome outcome, const std::string& message,
                        FailureReason reason = FailureReason::None);

// The "message" string of a JSON object reply, as engines put an error's words there; empty when
// the body is no such object.
std::string ReplyMessage(std::string_view body);

}  // namespace quorvel::cli
