/*
 * Reads Bing's GetUrlInfo replies into InspectResults. JudgeBingUrlInfo first tells a missing
 * reply (status 0) from a real one, then classifies errors by the shared protocol rules, and only
 * for an error-free reply calls ReadUrlInfo. ReadUrlInfo parses the JSON, reads the WCF dates
 * through ParseBingDate and fills the index answer. Last, the key is blotted out of the reason and
 * of every field, whatever branch produced them.
 */
#include "engines/bing/bing_inspection.h"

#include <nlohmann/json.hpp>

#include "engines/bing/bing_protocol.h"
#include "engines/verdict.h"
#include "messages/messages.h"
#include "sources/link_date.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;

// 1971-01-01T00:00:00Z: Bing's "never" is the year 1, and no page was crawled before 1971.
constexpr std::int64_t kFirstCrawlMs = std::int64_t{31536000} * 1000;

// Accepts only a non-empty run of at most 15 decimal digits, so the value stays below 10^15 and
// the sum cannot overflow int64; signs are rejected, callers strip them first.
std::optional<std::int64_t> Digits(std::string_view text) {
  if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// Seconds of a date given in milliseconds, rounded down.
std::int64_t Seconds(std::int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

// Every place the key stands in `text` is blotted out: an error may echo the request.
std::string WithoutKey(std::string text, std::string_view key) {
  // An empty key leaves the text as it is.
  if (key.empty()) return text;
  // The percent-encoded form is searched too, since request addresses carry the key encoded.
  for (const std::string& form : {std::string(key), PercentEncoded(key)}) {
    // The search resumes just past the written "***", e.g. key "ab" in "xabyab" gives "x***y***".
    for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 3))
      text.replace(at, form.size(), "***");
  }
  return text;
}

InspectResult ReadUrlInfo(std::string_view body, const ReplyContext& context) {
  // An oversized body is not parsed; it and a parse failure both give a non-object, which is
  // reported as unreadable.
  const Json json = body.size() > kMaxReplyBytes
                        ? Json()
                        : Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return Unreadable(context, Tr("the reply is no JSON object"));
  const auto d = json.find("d");
  if (d == json.end() || !d->is_object())
    return Unreadable(context, Tr("the reply has no {}", "d"));
  // A missing or non-string field, or text that is no WCF date, gives nothing.
  const auto date = [&d](const char* name) -> std::optional<std::int64_t> {
    const auto it = d->find(name);
    if (it == d->end() || !it->is_string()) return std::nullopt;
    return ParseBingDate(it->get<std::string>());
  };
  const std::optional<std::int64_t> crawled = date("LastCrawledDate");
  // LastCrawledDate must be present; DiscoveryDate below is optional.
  if (!crawled) return Unreadable(context, Tr("the reply has no {}", "d.LastCrawledDate"));
  InspectResult result;
  IndexAnswer& answer = result.answer;
  int status = 0;
  // Only a status from 1 to 999 is kept; otherwise it stays 0 and no http_status field is added.
  if (const auto it = d->find("HttpStatus"); it != d->end() && it->is_number_integer() &&
                                             it->get<std::int64_t>() > 0 &&
                                             it->get<std::int64_t>() < 1000) {
    status = static_cast<int>(it->get<std::int64_t>());
  }
  // E.g. 1589414400000 ms is past kFirstCrawlMs, so the page is Crawled with lastCrawl 1589414400
  // seconds.
  if (*crawled >= kFirstCrawlMs) {
    answer.state = IndexState::Crawled;
    answer.lastCrawl = Seconds(*crawled);
    answer.fields.emplace_back("last_crawl", FormatLinkDate(*answer.lastCrawl));
  } else {
    answer.state = IndexState::NotCrawled;
  }
  if (status != 0) answer.fields.emplace_back("http_status", std::to_string(status));
  if (const std::optional<std::int64_t> found = date("DiscoveryDate");
      found && *found >= kFirstCrawlMs) {
    answer.fields.emplace_back("discovery_date", FormatLinkDate(Seconds(*found)));
  }
  // pageStatus is set even when 0, meaning no usable status.
  answer.pageStatus = status;
  return result;
}

}  // namespace

std::string UrlInfoQuery(std::string_view site, std::string_view link) {
  return "siteUrl=" + PercentEncoded(site) + "&url=" + PercentEncoded(link);
}

std::optional<std::int64_t> ParseBingDate(std::string_view text) {
  constexpr std::string_view kOpen = "/Date(";
  constexpr std::string_view kClose = ")/";
  // The size check keeps the substr below from getting a negative length.
  if (!text.starts_with(kOpen) || !text.ends_with(kClose) ||
      text.size() < kOpen.size() + kClose.size()) {
    return std::nullopt;
  }
  std::string_view inside = text.substr(kOpen.size(), text.size() - kOpen.size() - kClose.size());
  // A leading minus marks a date before 1970, the year-1 "never" among them.
  const bool negative = inside.starts_with('-');
  if (negative) inside.remove_prefix(1);
  // The zone: a sign and four digits after the number.
  const std::size_t zone = inside.find_first_of("+-");
  if (zone != std::string_view::npos) {
    const std::string_view offset = inside.substr(zone + 1);
    if (offset.size() != 4 || !Digits(offset)) return std::nullopt;
    inside = inside.substr(0, zone);
  }
  const std::optional<std::int64_t> ms = Digits(inside);
  if (!ms) return std::nullopt;
  const std::int64_t value = negative ? -*ms : *ms;
  // WCF's dates lie within the years 1 to 9999.
  if (value < kEarliestLinkDate * 1000 || value > kLatestLinkDate * 1000 + 999) return std::nullopt;
  return value;
}

InspectResult JudgeBingUrlInfo(int httpStatus, const Text& transportStatus, std::string_view body,
                               std::string_view site, std::string_view apiKey,
                               const ReplyContext& context) {
  InspectResult result;
  // Status 0 means no reply; the verdict is built for one link and its reason taken from that
  // link.
  if (httpStatus == 0) {
    const RequestVerdict verdict = NoReplyVerdict(transportStatus, context, 1);
    result = Unknown(verdict.message, verdict.links.front().reason);
    result.mayRetry = verdict.retry;
    result.refused = verdict.stopRun;  // redirected away: every call would be
  } else {
    const BingError error = ParseBingError(body);
    const std::string detail = BingErrorDetail(httpStatus, error);
    // Only None reads the body as page data; every error kind gives an Unknown result.
    switch (ClassifyBingError(httpStatus, error)) {
      case BingErrorKind::None:
        result = ReadUrlInfo(body, context);
        break;
      case BingErrorKind::Throttled:
        result = Unknown(Tr("Bing asks to slow down ({})", detail));
        result.mayRetry = true;
        break;
      case BingErrorKind::KeyNotValid:
        result = Unknown(Tr("the API key is not valid ({})", detail));
        result.refused = true;
        break;
      case BingErrorKind::NotVerified:
        result = Unknown(Tr("the site {} is not verified in Bing Webmaster Tools for this key ({})",
                            std::string(site), detail));
        result.refused = true;
        break;
      // Neither refused nor retried: only this link is affected.
      case BingErrorKind::NotValid:
        result = Unknown(Tr("not valid ({})", detail));
        break;
      case BingErrorKind::Retry:
        result = Unknown(detail, FailureReason::Http);
        result.mayRetry = true;
        break;
      case BingErrorKind::Other:
        result = Unknown(detail, FailureReason::Http);
        break;
    }
  }
  // The key is blotted out after every branch, since error details and reasons may echo the
  // request address.
  result.httpStatus = httpStatus;
  result.answer.why = WithoutKey(std::move(result.answer.why), apiKey);
  for (auto& [name, value] : result.answer.fields) value = WithoutKey(std::move(value), apiKey);
  return result;
}

}  // namespace quorvel::cli
