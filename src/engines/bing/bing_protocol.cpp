/*
 * Builds and reads the parts of Bing's Webmaster JSON API shared by the target and the inspector:
 * percent-encoding, the submit body, the quota reply, the error object and its classification into
 * BingErrorKind. JudgeBingReply maps each kind to per-link verdicts for a whole request. Parsed
 * caps the body size and never throws, so every reader here treats malformed or oversized replies
 * as empty JSON.
 */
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
  // Only these codes are checked by value; any other code is classified by the HTTP status and
  // message alone.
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

// Oversized bodies give null JSON, read as no object.
Json Parsed(std::string_view body) {
  if (body.size() > kMaxReplyBytes) return {};
  return Json::parse(body, nullptr, /*allow_exceptions=*/false);
}

std::optional<std::int64_t> Integer(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  // Unsigned values above INT64_MAX are dropped rather than wrapped to negative.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
  return it->get<std::int64_t>();
}

}  // namespace

std::string BingSite(std::string_view link) { return LinkOrigin(link); }

std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The byte is unsigned so high bytes encode correctly, e.g. 0xC3 gives "%C3" and a space gives
    // "%20".
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string BingSubmitBody(const std::string& siteUrl, std::span<const Link> links) {
  Json list = Json::array();
  for (const Link& link : links) list.push_back(link.shown);
  // Compact output; the replace handler substitutes invalid UTF-8 in a link instead of throwing.
  return Json{{"siteUrl", siteUrl}, {"urlList", std::move(list)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::int64_t> ParseBingQuota(std::string_view body) {
  const Json json = Parsed(body);
  if (!json.is_object()) return std::nullopt;
  const auto d = json.find("d");
  if (d == json.end() || !d->is_object()) return std::nullopt;
  const std::optional<std::int64_t> daily = Integer(*d, "DailyQuota");
  // A negative DailyQuota counts as no quota told.
  if (!daily || *daily < 0) return std::nullopt;
  return daily;
}

BingError ParseBingError(std::string_view body) {
  BingError error;
  const Json json = Parsed(body);
  if (!json.is_object()) return error;
  const Json* object = &json;
  // An ErrorCode at the top wins; "d" is used only when it alone holds one.
  if (const auto d = json.find("d"); !json.contains("ErrorCode") && d != json.end() &&
                                     d->is_object() && d->contains("ErrorCode")) {
    object = &*d;
  }
  error.code = Integer(*object, "ErrorCode");
  if (const auto m = object->find("Message"); m != object->end() && m->is_string())
    error.message = m->get<std::string>();
  return error;
}

BingErrorKind ClassifyBingError(int httpStatus, const BingError& error) {
  const std::int64_t code = error.code.value_or(0);
  // A code of 0 counts as no code, so a 2xx with ErrorCode 0 is None.
  if (httpStatus >= 200 && httpStatus < 300 && code == 0) return BingErrorKind::None;
  // The message is lower-cased so matching ignores case; the order of checks decides overlaps,
  // e.g. a 401 whose message mentions "quota" is Throttled, not KeyNotValid.
  const std::string lower = AsciiLower(error.message);
  if (code == kThrottleUser || code == kThrottleHost || lower.find("quota") != std::string::npos)
    return BingErrorKind::Throttled;
  if (code == kInvalidApiKey || code == kUserBlocked || httpStatus == 401)
    return BingErrorKind::KeyNotValid;
  if (code == kNotAuthorized || code == kNotAllowed ||
      lower.find("not verified") != std::string::npos ||
      lower.find("not authorized") != std::string::npos) {
    return BingErrorKind::NotVerified;
  }
  if (code == kInvalidUrl || code == kInvalidParameter || httpStatus == 400)
    return BingErrorKind::NotValid;
  // A 429 reaches here only when neither code nor message said throttled.
  if (code == kInternalError || httpStatus >= 500 || httpStatus == 429) return BingErrorKind::Retry;
  return BingErrorKind::Other;
}

std::string BingErrorDetail(int httpStatus, const BingError& error) {
  // E.g. status 400, code 14, message "x" gives "HTTP 400, error 14: x".
  std::string detail = "HTTP " + std::to_string(httpStatus);
  if (error.code) detail += ", error " + std::to_string(*error.code);
  if (!error.message.empty()) detail += ": " + error.message;
  return detail;
}

RequestVerdict JudgeBingReply(int httpStatus, const Text& transportStatus, std::string_view body,
                              std::size_t links, const ReplyContext& context) {
  // No reply: the verdict comes from the transport status alone.
  if (httpStatus == 0) return NoReplyVerdict(transportStatus, context, links);
  const BingError error = ParseBingError(body);
  const std::string detail = BingErrorDetail(httpStatus, error);
  switch (ClassifyBingError(httpStatus, error)) {
    case BingErrorKind::None:
      return AllLinks(links, Outcome::Accepted, "");
    case BingErrorKind::Throttled: {
      RequestVerdict verdict =
          AllLinks(links, Outcome::QuotaExhausted, Tr("the day's quota is used up ({})", detail));
      verdict.quotaExhausted = true;
      // Remain 0 tells the caller nothing is left today.
      verdict.remain = 0;
      return verdict;
    }
    case BingErrorKind::KeyNotValid: {
      RequestVerdict verdict =
          AllLinks(links, Outcome::Refused, Tr("the API key is not valid ({})", detail));
      // Only a key error stops the run; NotVerified refuses just these links.
      verdict.stopRun = true;
      return verdict;
    }
    case BingErrorKind::NotVerified:
      return AllLinks(
          links, Outcome::Refused,
          Tr("the site is not verified in Bing Webmaster Tools for this key ({})", detail));
    case BingErrorKind::NotValid:
      return AllLinks(links, Outcome::NotValid, Tr("not valid ({})", detail));
    case BingErrorKind::Retry: {
      RequestVerdict verdict = AllLinks(links, Outcome::Failed, detail, FailureReason::Http);
      verdict.retry = true;
      return verdict;
    }
    case BingErrorKind::Other:
      break;
  }
  // Other: a 4xx is refused and anything else fails, e.g. a 2xx with a nonzero error code.
  return AllLinks(links, httpStatus >= 400 ? Outcome::Refused : Outcome::Failed, detail,
                  FailureReason::Http);
}

}  // namespace quorvel::cli
