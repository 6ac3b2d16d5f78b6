#pragma once
// Google Search Console's URL Inspection without the network: which property to ask about a link,
// the index.inspect call's body, and what its reply says of the page (the verdict and the index
// status fields), of the account (not a user of the property, the API not enabled in its project,
// the token refused) and of the day's inspections.
#include <string>
#include <string_view>
#include <vector>

#include "engines/failure_reason.h"
#include "engines/inspector.h"
#include "text/text.h"

namespace quorvel::cli {

inline constexpr std::string_view kWebmastersReadonlyScope =
    "https://www.googleapis.com/auth/webmasters.readonly";
inline constexpr std::string_view kGoogleInspectionEndpoint =
    "https://searchconsole.googleapis.com";
inline constexpr std::string_view kInspectionPath = "/v1/urlInspection/index:inspect";
// Search Console's limits per property.
inline constexpr InspectionLimits kGoogleInspectionLimits{.perMinute = 600, .perDay = 2000};

// The inspector's token carries both scopes: the Indexing API's and Search Console's reading one.
std::string InspectionScopes();

// {"inspectionUrl": link, "siteUrl": property}
std::string InspectionBody(std::string_view link, std::string_view property);

// A URL-prefix property ("https://example.com/", with its slash) or a domain property
// ("sc-domain:example.com").
bool IsSearchConsoleProperty(std::string_view property);
// "scheme://host[:port]/" of an http or https link, scheme and host lower-cased; empty otherwise.
std::string UrlPrefixProperty(std::string_view link);
// "sc-domain:" and the link's host without a leading "www."; empty for no http or https link.
std::string DomainProperty(std::string_view link);

// Whether `link` lies in `property`: under a URL-prefix property's address (scheme and host
// without regard to case), or on a domain property's host or a host below it.
bool PropertyCovers(std::string_view property, std::string_view link);

// The properties to ask about `link`, in order: `given` alone when there is one; else the one
// that answered for its host before (`learnt`, when it covers the link), the URL-prefix form, the
// domain form.
std::vector<std::string> PropertyCandidates(std::string_view link, std::string_view given,
                                            std::string_view learnt);

struct InspectionAccount {
  std::string clientEmail;
  std::string projectId;  // may be empty
};

struct InspectionJudgement {
  InspectResult result;  // httpStatus and retryAfter are the caller's to fill
  // A 403 saying the account is no user of the property: another form of it may answer.
  bool notAUser = false;
};

// One index.inspect reply. `tried` are the properties asked for this link so far, the reply
// answering the last; a refusal for not being a user names them all. 2xx: the page's state
// (Indexed for the verdict PASS, else NotIndexed) and its fields; 401: the key is not valid; 403:
// the API not enabled in the project, else not a user of the property (both refused); 429 or
// RESOURCE_EXHAUSTED: the day's inspections spent when it names a day, else may be retried; 5xx
// and no reply: may be retried; anything else Unknown with why. `transportStatus` is
// WebRequest's (CP936); `context` tells why no reply came.
InspectionJudgement JudgeInspection(int httpStatus, const Text& transportStatus,
                                    std::string_view body, const InspectionAccount& account,
                                    const std::vector<std::string>& tried,
                                    const ReplyContext& context = {});

}  // namespace quorvel::cli
