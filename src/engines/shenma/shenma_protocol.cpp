/*
 * Reads Shenma's push replies and builds its request body. ParseShenmaReply pulls returnCode and
 * errorMsg from a JSON object, and Detail turns them, with the status, into message text.
 * JudgeShenmaReply chooses the verdict by looking first at a missing reply and server statuses,
 * then at the returnCode, then at what is left. The request body is the links, one per line.
 */
#include "engines/shenma/shenma_protocol.h"

#include <nlohmann/json.hpp>

#include "messages/messages.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;

// These are the returnCode values the judge acts on. A 2xx status alone does not mean the links
// were taken.
enum ReturnCode : std::int64_t {
  kTaken = 200,
  kTokenNotValid = 201,
  kQuotaSpent = 202,
  kRefused = 400,
  kServerError = 500,
};

// "HTTP 200, returnCode 400: errorMsg", as the reply told it.
std::string Detail(int httpStatus, const ShenmaReply& reply) {
  std::string detail = "HTTP " + std::to_string(httpStatus);
  if (reply.returnCode) detail += ", returnCode " + std::to_string(*reply.returnCode);
  if (!reply.errorMsg.empty()) detail += ": " + reply.errorMsg;
  return detail;
}

}  // namespace

ShenmaReply ParseShenmaReply(std::string_view body) {
  ShenmaReply reply;
  // A body over kMaxReplyBytes is not parsed and comes back as a non-object with no code.
  if (body.size() > kMaxReplyBytes) return reply;
  // Parsing without exceptions gives a discarded value for bad JSON, which then fails is_object.
  const Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return reply;
  reply.isObject = true;
  if (const auto code = json.find("returnCode"); code != json.end()) {
    // nlohmann's integers include the unsigned ones: those beyond int64 are no code.
    if (code->is_number_unsigned()) {
      const auto value = code->get<std::uint64_t>();
      if (value <= static_cast<std::uint64_t>(INT64_MAX)) {
        reply.returnCode = static_cast<std::int64_t>(value);
      }
    } else if (code->is_number_integer()) {
      reply.returnCode = code->get<std::int64_t>();
    }
  }
  if (const auto message = json.find("errorMsg"); message != json.end() && message->is_string()) {
    reply.errorMsg = message->get<std::string>();
  }
  return reply;
}

std::string ShenmaBody(std::span<const Link> links) {
  std::string body;
  for (std::size_t i = 0; i < links.size(); ++i) {
    // The newline goes between links only, with none after the last.
    if (i > 0) body += '\n';
    body += links[i].shown;
  }
  return body;
}

RequestVerdict JudgeShenmaReply(int httpStatus, const Text& transportStatus, std::string_view body,
                                std::size_t links, const ReplyContext& context) {
  if (httpStatus == 0) return NoReplyVerdict(transportStatus, context, links);
  const ShenmaReply reply = ParseShenmaReply(body);
  const std::string detail = Detail(httpStatus, reply);
  const auto retried = [&] {
    RequestVerdict verdict = AllLinks(links, Outcome::Failed, detail, FailureReason::Http);
    verdict.retry = true;
    return verdict;
  };
  // 429 and 5xx are retried before the body's code is consulted, even if the code is 200.
  if (httpStatus >= 500 || httpStatus == 429) return retried();
  const bool ok = httpStatus >= 200 && httpStatus < 300;
  // A missing code becomes 0, which matches no case.
  switch (reply.returnCode.value_or(0)) {
    case kTaken:
      // A returnCode of 200 under a non-2xx status falls through to the undocumented path below.
      if (ok) return AllLinks(links, Outcome::Accepted, "");
      break;
    case kTokenNotValid: {
      // Every request would be refused alike: the engine stops, and the setting is to be fixed.
      RequestVerdict verdict =
          AllLinks(links, Outcome::Refused, Tr("the token is not valid ({})", detail));
      verdict.stopRun = true;
      verdict.keyRefused = true;
      return verdict;
    }
    case kQuotaSpent: {
      // The reply itself says nothing is left, so remain is set to 0 along with the quota flag.
      RequestVerdict verdict =
          AllLinks(links, Outcome::QuotaExhausted, Tr("the day's quota is used up ({})", detail));
      verdict.quotaExhausted = true;
      verdict.remain = 0;
      return verdict;
    }
    // Code 400 refuses the links whatever the HTTP status, and records no failure reason.
    case kRefused:
      return AllLinks(links, Outcome::Refused, detail);
    case kServerError:
      return retried();
    default:
      break;
  }
  // A 2xx reply without a readable code, such as HTML or a cut body, fails by how the reply came
  // rather than as a refusal.
  if (ok && !reply.returnCode) {
    return AllLinks(links, Outcome::Failed, UnreadableWords(context), UnreadableReason(context));
  }
  // A status or code the platform does not document.
  return AllLinks(links, httpStatus >= 400 ? Outcome::Refused : Outcome::Failed, detail,
                  FailureReason::Http);
}

}  // namespace quorvel::cli
