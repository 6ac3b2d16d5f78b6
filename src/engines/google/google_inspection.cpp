/*
 * Works out, without any network, which Search Console property to name for a link, the
 * index.inspect body, and what a reply means. PropertyCandidates orders the properties to try: the
 * given one, else the learnt one, then the two forms built from the link's host. PropertyCovers
 * and IsSearchConsoleProperty check a property's reach and shape. JudgeInspection sorts a reply by
 * HTTP status: a 2xx body goes through ReadIndexStatus into an IndexAnswer. Error bodies go
 * through ReadGoogleError and small text tests and become refusals, retries or a spent day.
 * Nothing here keeps state between calls.
 */
#include "engines/google/google_inspection.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "engines/engine_address.h"
#include "engines/google/google_protocol.h"
#include "engines/verdict.h"
#include "messages/messages.h"
#include "net/url.h"
#include "sources/link_date.h"
#include "text/text_search.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;

// The prefix that marks a domain property; anything without it is handled as a URL-prefix
// property.
constexpr std::string_view kDomainPrefix = "sc-domain:";

// The index status fields kept, by Google's name and the name --json gives them, in that order.
constexpr std::array<std::pair<const char*, const char*>, 7> kFields = {{
    {"verdict", "verdict"},
    {"coverageState", "coverage"},
    {"lastCrawlTime", "last_crawl"},
    {"pageFetchState", "page_fetch"},
    {"indexingState", "indexing"},
    {"robotsTxtState", "robots_txt"},
    {"googleCanonical", "google_canonical"},
}};

// A missing key and a value that is not a string both give an empty string, which callers treat as
// no field.
std::string StringOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool HasReason(const GoogleApiError& error, std::string_view reason) {
  for (const std::string& r : error.reasons) {
    if (r == reason) return true;
  }
  return false;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Matches either a structured reason or English phrases in the lower-cased message, so an error
// without details is still recognised.
bool ServiceDisabled(const GoogleApiError& error) {
  const std::string message = AsciiLower(error.message);
  return HasReason(error, "SERVICE_DISABLED") || HasReason(error, "accessNotConfigured") ||
         Contains(message, "has not been used in project") || Contains(message, "it is disabled");
}

// A limit of the day: "Queries per day", "defaultPerDayPerProject", a daily quota.
bool NamesADay(const GoogleApiError& error) {
  // Message and metadata are searched together, lower-cased, so a quota named only in metadata
  // still counts. For example, "quota_limit=defaultPerDayPerProject" contains "perday".
  const std::string text = AsciiLower(error.message + " " + error.metadata);
  return Contains(text, "per day") || Contains(text, "perday") || Contains(text, "per-day") ||
         Contains(text, "daily");
}

// The project's number, from "… in project 123456 …" or "consumer=projects/123456".
std::string ProjectNumber(const GoogleApiError& error) {
  // "projects/" is sought in the metadata and then the message before "project " is tried in
  // either. A "consumer=projects/123456" entry therefore wins over a number that only follows
  // "project " in the text.
  for (const std::string_view marker : {"projects/", "project "}) {
    for (const std::string* text : {&error.metadata, &error.message}) {
      std::size_t at = text->find(marker);
      while (at != std::string::npos) {
        const std::size_t start = at + marker.size();
        std::size_t end = start;
        // At most 20 digits are taken. An occurrence followed by no digit, such as "project foo",
        // is skipped and the search goes on after it.
        while (end < text->size() && end - start < 20 && (*text)[end] >= '0' && (*text)[end] <= '9')
          ++end;
        if (end > start) return text->substr(start, end - start);
        at = text->find(marker, start);
      }
    }
  }
  return {};
}

InspectResult ReadIndexStatus(std::string_view body, const ReplyContext& context) {
  // A body over kMaxReplyBytes is not parsed; as a null JSON it ends up unreadable, like malformed
  // JSON.
  const Json json = body.size() > kMaxReplyBytes
                        ? Json()
                        : Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return Unreadable(context, Tr("the reply is no JSON object"));
  const auto inspection = json.find("inspectionResult");
  const Json* status = nullptr;
  if (inspection != json.end() && inspection->is_object()) {
    const auto it = inspection->find("indexStatusResult");
    if (it != inspection->end() && it->is_object()) status = &*it;
  }
  if (status == nullptr)
    return Unreadable(context, Tr("the reply has no {}", "inspectionResult.indexStatusResult"));
  // A verdict that is present but not a string makes the whole reply unreadable; an absent verdict
  // is allowed.
  if (const auto verdict = status->find("verdict");
      verdict != status->end() && !verdict->is_string()) {
    return Unreadable(context, Tr("the reply's {} cannot be read", "verdict"));
  }
  InspectResult result;
  IndexAnswer& answer = result.answer;
  // Fields keep kFields' order, and empty or missing ones are left out, so --json shows only what
  // Google gave.
  for (const auto& [google, ours] : kFields) {
    std::string value = StringOf(*status, google);
    if (value.empty()) continue;
    // A lastCrawlTime that parses as a W3C date is stored as a date and shown in the link-date
    // format. One that does not parse is kept as Google's text.
    if (std::string_view(ours) == "last_crawl") {
      if (const std::optional<LinkDate> date = ParseW3cDate(value)) {
        answer.lastCrawl = *date;
        value = FormatLinkDate(*date);
      }
    }
    answer.fields.emplace_back(ours, std::move(value));
  }
  // VERDICT_UNSPECIFIED is proto3's default, which the JSON may leave out: not indexed either.
  answer.state =
      StringOf(*status, "verdict") == "PASS" ? IndexState::Indexed : IndexState::NotIndexed;
  return result;
}

}  // namespace

std::string InspectionScopes() {
  // Both scopes are joined by one space, so a single token serves the Indexing API and Search
  // Console.
  return std::string(kIndexingScope) + " " + std::string(kWebmastersReadonlyScope);
}

std::string InspectionBody(std::string_view link, std::string_view property) {
  // error_handler_t::replace keeps the dump from throwing on a link or property that is not valid
  // UTF-8: the bad bytes are replaced.
  return Json{{"inspectionUrl", link}, {"siteUrl", property}}.dump(-1, ' ', false,
                                                                   Json::error_handler_t::replace);
}

bool IsSearchConsoleProperty(std::string_view property) {
  // A domain property needs a non-empty rest after "sc-domain:" containing none of "/:?#@" or a
  // space. For example, "sc-domain:example.com:8080" fails on its colon.
  if (property.starts_with(kDomainPrefix)) {
    const std::string_view domain = property.substr(kDomainPrefix.size());
    return !domain.empty() && domain.find_first_of("/:?#@ ") == std::string_view::npos;
  }
  return IsHttpUrl(property) && property.ends_with('/') && !LinkHost(property).empty();
}

std::string UrlPrefixProperty(std::string_view link) {
  // Another port is another property.
  const std::string origin = LinkOrigin(link);
  return origin.empty() ? origin : origin + "/";
}

std::string DomainProperty(std::string_view link) {
  std::string host = LinkHost(link);
  if (host.empty()) return {};
  if (host.starts_with("www.") && host.size() > 4) host.erase(0, 4);
  return std::string(kDomainPrefix) + host;
}

bool PropertyCovers(std::string_view property, std::string_view link) {
  const std::string host = LinkHost(link);
  if (host.empty()) return false;
  if (property.starts_with(kDomainPrefix)) {
    const std::string domain = AsciiLower(property.substr(kDomainPrefix.size()));
    // A domain covers its own host and any host below it after a dot. For example,
    // "sc-domain:example.com" covers "blog.example.com" but not "badexample.com".
    return !domain.empty() && (host == domain || host.ends_with("." + domain));
  }
  // Both as "scheme://host[:port]" in lower case followed by their own path.
  const auto normal = [](std::string_view url) {
    const std::string prefix = UrlPrefixProperty(url);
    if (prefix.empty()) return std::string();
    const std::size_t authority = url.find("://") + 3;
    const std::size_t path = url.find_first_of("/?#", authority);
    // A URL with no path, or whose first delimiter after the authority is "?" or "#", gets the
    // path "/". The origin part comes from UrlPrefixProperty with its slash cut off, then the
    // URL's own path is appended.
    return prefix.substr(0, prefix.size() - 1) + (path == std::string_view::npos || url[path] != '/'
                                                      ? std::string("/")
                                                      : std::string(url.substr(path)));
  };
  const std::string base = normal(property);
  return !base.empty() && normal(link).starts_with(base);
}

std::vector<std::string> PropertyCandidates(std::string_view link, std::string_view given,
                                            std::string_view learnt) {
  // A given property is the only candidate; whether it covers the link is not checked here.
  if (!given.empty()) return {std::string(given)};
  std::vector<std::string> candidates;
  if (!learnt.empty() && PropertyCovers(learnt, link)) candidates.emplace_back(learnt);
  for (std::string property : {UrlPrefixProperty(link), DomainProperty(link)}) {
    if (!property.empty() && (candidates.empty() || property != candidates.front()))
      candidates.push_back(std::move(property));
  }
  return candidates;
}

InspectionJudgement JudgeInspection(int httpStatus, const Text& transportStatus,
                                    std::string_view body, const InspectionAccount& account,
                                    const std::vector<std::string>& tried,
                                    const ReplyContext& context) {
  InspectionJudgement judgement;
  InspectResult& result = judgement.result;
  // Status 0 means no reply at all; NoReplyVerdict, judged as for one link, decides retry and
  // whether the run stops.
  if (httpStatus == 0) {
    const RequestVerdict verdict = NoReplyVerdict(transportStatus, context, 1);
    result = Unknown(verdict.message, verdict.links.front().reason);
    result.mayRetry = verdict.retry;
    result.refused = verdict.stopRun;  // redirected away: every call would be
    return judgement;
  }
  if (httpStatus >= 200 && httpStatus < 300) {
    // Only a 2xx reply is read for an index state; every branch below builds its result with
    // Unknown.
    result = ReadIndexStatus(body, context);
    return judgement;
  }
  const GoogleApiError error = ReadGoogleError(body);
  const std::string detail = GoogleStatusWords(httpStatus, error);
  // A 401 refuses every later call alike, since the token itself was not taken.
  if (httpStatus == 401) {
    result = Unknown(
        Tr("the Google service-account key is not valid: the Search Console API refused its "
           "token ({})",
           detail));
    result.refused = true;
  } else if (httpStatus == 403 && ServiceDisabled(error)) {
    std::string project = account.projectId;
    const std::string number = ProjectNumber(error);
    // The number from the error is added only when it differs from the account's project id, e.g.
    // "my-proj (123456)"; with no id, the number alone is named.
    if (!number.empty() && number != project)
      project = project.empty() ? number : project + " (" + number + ")";
    result = Unknown(project.empty()
                         ? Tr("the Search Console API is not enabled in the Google Cloud project "
                              "of the service account: enable it there (APIs & Services, Library, "
                              "\"Google Search Console API\") and run again ({})",
                              detail)
                         : Tr("the Search Console API is not enabled in the Google Cloud project "
                              "{} of the service account: enable it there (APIs & Services, "
                              "Library, \"Google Search Console API\") and run again ({})",
                              project, detail));
    result.refused = true;
  } else if (httpStatus == 403) {
    result =
        Unknown(Tr("the service account {} is not a user of the Search Console property {}: "
                   "add it as a user of the property in Search Console (Settings, Users and "
                   "permissions) ({})",
                   account.clientEmail, OrList(tried), detail));
    result.refused = true;
    judgement.notAUser = true;
  } else if (httpStatus == 429 || error.status == "RESOURCE_EXHAUSTED") {
    if (NamesADay(error)) {
      result = Unknown(Tr("the day's URL inspections are used up ({})", detail));
      result.dayLimitReached = true;
    } else {
      result = Unknown(Tr("Google asks to slow down the URL inspections ({})", detail));
      result.mayRetry = true;
    }
  } else if (httpStatus >= 500) {
    result = Unknown(detail, FailureReason::Http);
    result.mayRetry = true;
  } else if (httpStatus >= 400) {
    result = Unknown(Tr("Google did not inspect the link ({})", detail));
  } else {
    result = Unknown("unexpected HTTP " + std::to_string(httpStatus), FailureReason::Http);
  }
  return judgement;
}

}  // namespace quorvel::cli
