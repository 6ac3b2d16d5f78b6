/*
 * Turns IndexNow's replies into per-link verdicts, checks keys, builds the JSON request body, and
 * works out where a site's key file should be and whether its fetched contents match the key.
 * JudgeIndexNowReply picks an outcome from the status alone: Meaning supplies the words for
 * documented codes, and StatusMessage adds any message that ReplyMessage finds in the body.
 * KeyFileProblem and IndexNowKeyFileUrl serve the key-file check made before a host's first
 * request.
 */
#include "engines/indexnow/indexnow_protocol.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "engines/engine_address.h"
#include "messages/messages.h"
#include "net/url.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

// An empty result marks a status IndexNow does not document, and JudgeIndexNowReply uses that to
// pick the failure reason.
std::string Meaning(int httpStatus) {
  switch (httpStatus) {
    case 202:
      return "received; the key is yet to be checked";
    case 400:
      return "bad request";
    case 403:
      return "the key is not valid";
    case 422:
      return "the links do not match the host or the key";
    case 429:
      return "too many requests";
    default:
      return {};
  }
}

// For example, 403 gives "HTTP 403: the key is not valid", followed by " (words)" when
// ReplyMessage finds any in the body. An unknown 418 with no message gives just "HTTP 418".
std::string StatusMessage(int httpStatus, std::string_view body) {
  std::string message = "HTTP " + std::to_string(httpStatus);
  if (const std::string meaning = Meaning(httpStatus); !meaning.empty()) message += ": " + meaning;
  if (const std::string words = ReplyMessage(body); !words.empty()) {
    message += " (" + words + ")";
  }
  return message;
}

}  // namespace

RequestVerdict JudgeIndexNowReply(int httpStatus, const Text& transportStatus,
                                  std::string_view body, std::size_t links,
                                  const ReplyContext& context) {
  // Status 0 means no reply came, so the transport's status text decides the verdict.
  if (httpStatus == 0) return NoReplyVerdict(transportStatus, context, links);
  if (httpStatus == 200) return AllLinks(links, Outcome::Accepted, "");
  if (httpStatus == 202) return AllLinks(links, Outcome::Accepted, Meaning(202));
  // 429 and every 5xx are taken as passing trouble, so the request is marked for retry rather than
  // refused.
  if (httpStatus == 429 || httpStatus >= 500) {
    RequestVerdict verdict =
        AllLinks(links, Outcome::Failed, StatusMessage(httpStatus, body), FailureReason::Http);
    verdict.retry = true;
    return verdict;
  }
  // The remaining 4xx codes refuse the links. A documented code carries no failure reason, while
  // an undocumented one counts as an HTTP failure.
  if (httpStatus >= 400) {
    return AllLinks(links, Outcome::Refused, StatusMessage(httpStatus, body),
                    Meaning(httpStatus).empty() ? FailureReason::Http : FailureReason::None);
  }
  // 1xx, 3xx and any 2xx other than 200 and 202 end up here.
  return AllLinks(links, Outcome::Failed, "unexpected HTTP " + std::to_string(httpStatus),
                  FailureReason::Http);
}

bool IsIndexNowKey(std::string_view key) {
  return key.size() >= 8 && key.size() <= 128 && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-';
         });
}

std::string IndexNowKeyFileUrl(std::string_view link, std::string_view key) {
  const std::string host = LinkHost(link);
  if (host.empty()) return {};
  // The authority is the text after "://" up to the first /, ?, # or backslash. Any user info, up
  // to the last "@", is then dropped.
  std::string_view authority = link.substr(link.find("://") + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  authority.remove_prefix(
      authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  const std::size_t close = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  // An https link's port is where its site serves https; an http link's is not.
  const bool secure = Utf8AsciiLower(link.substr(0, 8)) == "https://";
  std::string port;
  if (secure && colon != std::string_view::npos &&
      (close == std::string_view::npos || colon > close)) {
    port = std::string(authority.substr(colon));
  }
  return "https://" + host + port + "/" + std::string(key) + ".txt";
}

std::string KeyFileProblem(int httpStatus, std::string_view body, std::string_view key) {
  // Non-2xx answers are reported by their status alone, and the body is not looked at.
  if (httpStatus < 200 || httpStatus >= 300) return Tr("answered HTTP {}", httpStatus);
  // Only the first line counts. Trailing CR, spaces and tabs are dropped before the comparison,
  // but leading ones are not.
  std::string_view line = body.substr(0, body.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  // The byte order mark is removed after trimming, so a file starting with a BOM and then the key
  // still matches.
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a byte order mark
  if (line == key) return {};
  if (line.empty()) return Tr("holds no key (its first line is empty)");
  constexpr std::size_t kShown = 40;
  std::string shown;
  // At most 40 bytes are shown, each one outside printable ASCII replaced by "?", so a multi-byte
  // UTF-8 character shows as several "?".
  for (const char c : line.substr(0, kShown)) shown += c >= 0x20 && c < 0x7F ? c : '?';
  if (line.size() > kShown) shown += "...";
  return Tr("holds \"{}\" instead of the key", shown);
}

std::string IndexNowBody(const std::string& host, const std::string& key,
                         const std::string& keyLocation, std::span<const Link> links) {
  nlohmann::json urls = nlohmann::json::array();
  for (const Link& link : links) urls.push_back(link.shown);
  nlohmann::json body = {{"host", host}, {"key", key}};
  if (!keyLocation.empty()) body["keyLocation"] = keyLocation;
  body["urlList"] = std::move(urls);
  // The JSON is dumped compact. Invalid UTF-8 in a link is replaced rather than making dump throw.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvel::cli
