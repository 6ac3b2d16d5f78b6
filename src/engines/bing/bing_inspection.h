#pragma once
// Bing Webmaster's GetUrlInfo without the network: the query naming the site and the link, the
// WCF dates it answers with ("/Date(1589414400000)/", "/Date(1589414400000+0800)/"), and what the
// reply {"d": {"Url", "HttpStatus", "LastCrawledDate", "DiscoveryDate", …}} says of the page: a
// real last-crawled date is Crawled, the year-1 date Bing gives a page it never crawled is
// NotCrawled. Errors read as SubmitUrlBatch's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engines/failure_reason.h"
#include "engines/inspector.h"
#include "text/text.h"

namespace quorvel::cli {

// "siteUrl=…&url=…", both percent-encoded; the key is added by the caller.
std::string UrlInfoQuery(std::string_view site, std::string_view link);

// Milliseconds since 1970 UTC of a WCF date; the zone after the number only says where it was
// written and changes nothing. Nothing for any other text.
std::optional<std::int64_t> ParseBingDate(std::string_view text);

// One GetUrlInfo reply for a link of `site`. A date before 1971 is no crawl. Refused (the run's
// inspections stop) for a key that is not valid and a site not verified for it (named); may be
// retried when throttled, for a 5xx or without a reply. `apiKey` is never in what it returns,
// even where the reply echoes it. `transportStatus` is WebRequest's (CP936).
InspectResult JudgeBingUrlInfo(int httpStatus, const Text& transportStatus, std::string_view body,
                               std::string_view site, std::string_view apiKey,
                               const ReplyContext& context = {});

}  // namespace quorvel::cli
