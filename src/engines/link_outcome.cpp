/*
 * Gives each Outcome the snake_case name that output and the history use.
 */
#include "engines/link_outcome.h"

namespace quorvel::cli {

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Accepted:
      return "accepted";
    case Outcome::NotSameSite:
      return "not_same_site";
    case Outcome::NotValid:
      return "not_valid";
    case Outcome::QuotaExhausted:
      return "quota_exhausted";
    case Outcome::Refused:
      return "refused";
    case Outcome::Failed:
      return "failed";
    case Outcome::Skipped:
      return "skipped";
    case Outcome::NotSent:
      return "not_sent";
    case Outcome::WouldSend:
      return "would_send";
  }
  // This is reached only for a value outside the enum, which is then named "failed".
  return "failed";
}

}  // namespace quorvel::cli
