/*
 * Builds request verdicts that give every link the same result, and pulls an engine's error words
 * out of a JSON reply.
 */
#include "engines/verdict.h"

#include <nlohmann/json.hpp>

namespace quorvel::cli {

RequestVerdict AllLinks(std::size_t count, Outcome outcome, const std::string& message,
                        FailureReason reason) {
  RequestVerdict verdict;
  verdict.links.assign(count,
                       LinkVerdict{.outcome = outcome, .message = message, .reason = reason});
  verdict.message = message;
  return verdict;
}

std::string ReplyMessage(std::string_view body) {
  // Bodies over kMaxReplyBytes give an empty message without being parsed.
  if (body.size() > kMaxReplyBytes) return {};
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, bad JSON parses to a discarded value, which is no object, so it also
  // gives an empty message.
  if (!json.is_object()) return {};
  const auto it = json.find("message");
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace quorvel::cli
