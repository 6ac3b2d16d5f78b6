#include "engines/baidu/api_reply.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "text/encoding.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;

std::optional<std::int64_t> Integer(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

std::vector<std::string> Strings(const Json& object, const char* key) {
  std::vector<std::string> out;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return out;
  for (const Json& item : *it) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string StatusMessage(int httpStatus, const ApiReply& reply) {
  std::string message = "HTTP " + std::to_string(httpStatus);
  if (!reply.message.empty()) message += ": " + reply.message;
  return message;
}

}  // namespace

ApiReply ParseApiReply(std::string_view body) {
  ApiReply reply;
  if (body.size() > kMaxReplyBytes) return reply;
  const Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return reply;
  reply.isObject = true;
  reply.success = Integer(json, "success");
  reply.remain = Integer(json, "remain");
  reply.successDaily = Integer(json, "success_daily");
  reply.remainDaily = Integer(json, "remain_daily");
  reply.error = Integer(json, "error");
  if (const auto it = json.find("message"); it != json.end() && it->is_string()) {
    reply.message = it->get<std::string>();
  }
  reply.notSameSite = Strings(json, "not_same_site");
  reply.notValid = Strings(json, "not_valid");
  return reply;
}

RequestVerdict JudgeReply(int httpStatus, const Text& transportStatus, std::string_view body,
                          std::span<const std::string> links, const ReplyContext& context) {
  if (httpStatus == 0) return NoReplyVerdict(transportStatus, context, links.size());
  const ApiReply reply = ParseApiReply(body);
  if (httpStatus >= 500 || httpStatus == 429) {
    RequestVerdict verdict = AllLinks(links.size(), Outcome::Failed,
                                      StatusMessage(httpStatus, reply), FailureReason::Http);
    verdict.retry = true;
    return verdict;
  }
  if (httpStatus >= 400) {
    // Baidu answers 400 "over quota" once the day's quota is spent.
    if (Contains(reply.message, "over quota")) {
      RequestVerdict verdict =
          AllLinks(links.size(), Outcome::QuotaExhausted, StatusMessage(httpStatus, reply));
      verdict.quotaExhausted = true;
      verdict.remain = 0;
      return verdict;
    }
    // Baidu documents 400 (with its message), 401, 403 and 404; any other status is no answer it
    // describes.
    const bool documented =
        httpStatus == 400 || httpStatus == 401 || httpStatus == 403 || httpStatus == 404;
    RequestVerdict verdict =
        AllLinks(links.size(), Outcome::Refused, StatusMessage(httpStatus, reply),
                 documented ? FailureReason::None : FailureReason::Http);
    // A wrong token or a site the token does not own fails every request alike.
    verdict.stopRun = httpStatus == 401 || httpStatus == 403 || Contains(reply.message, "token") ||
                      Contains(reply.message, "site error");
    return verdict;
  }
  if (httpStatus < 200 || httpStatus >= 300) {
    return AllLinks(links.size(), Outcome::Failed, "unexpected HTTP " + std::to_string(httpStatus),
                    FailureReason::Http);
  }
  const std::optional<std::int64_t> success = reply.Success();
  if (!reply.isObject || !success) {
    return AllLinks(links.size(), Outcome::Failed, UnreadableWords(context),
                    UnreadableReason(context));
  }

  RequestVerdict verdict;
  verdict.remain = reply.Remain();
  verdict.quotaExhausted = verdict.remain.has_value() && *verdict.remain <= 0;
  const std::unordered_set<std::string> notSameSite(reply.notSameSite.begin(),
                                                    reply.notSameSite.end());
  const std::unordered_set<std::string> notValid(reply.notValid.begin(), reply.notValid.end());
  std::size_t unlisted = 0;
  verdict.links.resize(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (notValid.contains(links[i])) {
      verdict.links[i].outcome = Outcome::NotValid;
    } else if (notSameSite.contains(links[i])) {
      verdict.links[i].outcome = Outcome::NotSameSite;
    } else {
      verdict.links[i].outcome = Outcome::Accepted;
      ++unlisted;
    }
  }
  // A reply that counts fewer successes than links it did not list leaves no way to tell which
  // were taken: none is recorded as accepted, so the next run sends them again.
  if (static_cast<std::uint64_t>(std::max<std::int64_t>(*success, 0)) < unlisted) {
    const std::string message =
        "the reply counts " + std::to_string(*success) + " accepted of " + std::to_string(unlisted);
    for (LinkVerdict& link : verdict.links) {
      if (link.outcome == Outcome::Accepted)
        link = {.outcome = Outcome::Refused, .message = message};
    }
    verdict.message = message;
  }
  return verdict;
}

}  // namespace quorvel::cli
