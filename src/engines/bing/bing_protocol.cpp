#include "engines/bing/bing_protocol.h"

#include <nlohmann/json.hpp>

#include "engines/engine_address.h"
#include "messages/messages.h"
#include "text/text_search.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;

// ApiErrorCode of the Webmaster API.
enum BingCode : std::int64_t {
  kInternalError = 1,
  kInvalidApiKey = 3,
  kThrottleUser = 4,
  kThrottleHost = 5,
  kUserBlocked = 6,
  kInvalidUrl = 7,
  kInvalidParameter = 8,
  kNotAllowed = 13,
  kNotAuthorized = 14,
};

Json Parsed(std::string_view body) {
  if (body.size() > kMaxReplyBytes) return {};
  return Json::parse(body, nullptr, /*allow_exceptions=*/false);
}

std::optional<std::int64_t> Integer(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
  return it->get<std::int64_t>();
}

}  // namespace

std::string BingSite(std::string_view link) {
  const std::string host = LinkHost(link);
  if (host.empty()) return {};
  const std::string lower = AsciiLower(link.substr(0, 8));
  const std::string scheme = lower.starts_with("https://") ? "https://" : "http://";
  // The port stays: another port is another site to Bing.
  std::string_view rest = link.substr(scheme.size());
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
    rest.remove_prefix(at + 1);
  std::string port;
  if (const std::size_t colon = rest.rfind(':');
      colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos) {
    port = std::string(rest.substr(colon));
  }
  return scheme + host + port;
}

std::string BingSubmitBody(const std::string& siteUrl, std::span<const Link> links) {
  Json list = Json::array();
  for (const Link& link : links) list.push_back(link.shown);
  return Json{{"siteUrl", siteUrl}, {"urlList", std::move(list)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::int64_t> ParseBingQuota(std::string_view body) {
  const Json json = Parsed(body);
  if (!json.is_object()) return std::nullopt;
  const auto d = json.find("d");
  if (d == json.end() || !d->is_object()) return std::nullopt;
  const std::optional<std::int64_t> daily = Integer(*d, "DailyQuota");
  if (!daily || *daily < 0) return std::nullopt;
  return daily;
}

BingError ParseBingError(std::string_view body) {
  BingError error;
  const Json json = Parsed(body);
  if (!json.is_object()) return error;
  const Json* object = &json;
  if (const auto d = json.find("d"); !json.contains("ErrorCode") && d != json.end() &&
                                     d->is_object() && d->contains("ErrorCode")) {
    object = &*d;
  }
  error.code = Integer(*object, "ErrorCode");
  if (const auto m = object->find("Message"); m != object->end() && m->is_string())
    error.message = m->get<std::string>();
  return error;
}

RequestVerdict JudgeBingReply(int httpStatus, const Text& transportStatus, std::string_view body,
                              std::size_t links, const ReplyContext& context) {
  if (httpStatus == 0) return NoReplyVerdict(transportStatus, context, links);
  const BingError error = ParseBingError(body);
  if (httpStatus >= 200 && httpStatus < 300 && (!error.code || *error.code == 0)) {
    return AllLinks(links, Outcome::Accepted, "");
  }
  std::string detail = "HTTP " + std::to_string(httpStatus);
  if (error.code) detail += ", error " + std::to_string(*error.code);
  if (!error.message.empty()) detail += ": " + error.message;
  const std::string lower = AsciiLower(error.message);
  const std::int64_t code = error.code.value_or(0);
  if (code == kThrottleUser || code == kThrottleHost || lower.find("quota") != std::string::npos) {
    RequestVerdict verdict =
        AllLinks(links, Outcome::QuotaExhausted, Tr("the day's quota is used up ({})", detail));
    verdict.quotaExhausted = true;
    verdict.remain = 0;
    return verdict;
  }
  if (code == kInvalidApiKey || code == kUserBlocked || httpStatus == 401) {
    RequestVerdict verdict =
        AllLinks(links, Outcome::Refused, Tr("the API key is not valid ({})", detail));
    verdict.stopRun = true;
    return verdict;
  }
  if (code == kNotAuthorized || code == kNotAllowed ||
      lower.find("not verified") != std::string::npos ||
      lower.find("not authorized") != std::string::npos) {
    return AllLinks(
        links, Outcome::Refused,
        Tr("the site is not verified in Bing Webmaster Tools for this key ({})", detail));
  }
  if (code == kInvalidUrl || code == kInvalidParameter || httpStatus == 400) {
    return AllLinks(links, Outcome::NotValid, Tr("not valid ({})", detail));
  }
  if (code == kInternalError || httpStatus >= 500 || httpStatus == 429) {
    RequestVerdict verdict = AllLinks(links, Outcome::Failed, detail, FailureReason::Http);
    verdict.retry = true;
    return verdict;
  }
  return AllLinks(links, httpStatus >= 400 ? Outcome::Refused : Outcome::Failed, detail,
                  FailureReason::Http);
}

}  // namespace quorvel::cli
