/*
 * Decides what happens to a redirect response under the two rules and classifies the caller's
 * header lines a redirect may have to drop. PlanRedirect is the base policy; PlanRedirectUnder
 * returns it as is for Browser and narrows it for Submission, where SameOrigin compares the first
 * and the next URL. The origin comparison parses both URLs with libcurl's URL API and compares the
 * lowercased scheme, host and port.
 */
#include "net/web_request_redirect.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "net/curl_handles.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

bool NameIsOneOf(std::string_view line, std::initializer_list<std::string_view> names) {
  // The name runs up to the first ':' or ';', trailing blanks trimmed; the whole name must match a
  // candidate, so "Content-Type-X" is not "Content-Type".
  std::string_view name = line.substr(0, line.find_first_of(":;"));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  for (const std::string_view candidate : names) {
    if (name.size() == candidate.size() && StartsWithText(name, candidate, true)) return true;
  }
  return false;
}

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> OriginOf(std::string_view url) {
  const CurlUrl parsed(curl_url());
  if (parsed == nullptr ||
      curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  Origin origin;
  for (auto [part, out] :
       {std::pair{CURLUPART_SCHEME, &origin.scheme}, std::pair{CURLUPART_HOST, &origin.host},
        std::pair{CURLUPART_PORT, &origin.port}}) {
    char* value = nullptr;
    if (curl_url_get(parsed.get(), part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) {
      return std::nullopt;
    }
    const CurlText owner(value);
    *out = AsciiLower(value);
  }
  return origin;
}

}  // namespace

bool SameOrigin(std::string_view a, std::string_view b) {
  const std::optional<Origin> first = OriginOf(a);
  // A first URL that cannot be read gives false; a second one that cannot be read gives nullopt,
  // which never equals a present value.
  return first.has_value() && OriginOf(b) == first;
}

RedirectPlan PlanRedirectUnder(RedirectRule rule, int statusCode, std::string_view nextUrl,
                               std::string_view firstUrl, bool fromSecure, int redirectsSoFar,
                               std::string_view verb, bool sendBody) {
  const RedirectPlan plan =
      PlanRedirect(statusCode, nextUrl, fromSecure, redirectsSoFar, verb, sendBody);
  // Under Submission only a same-origin 307 or 308 is followed, with the original verb and body.
  // 301, 302, 303 or another origin is refused, and a redirect the base policy would not follow (a
  // scheme other than http or https, or the redirect limit reached) fails.
  if (rule == RedirectRule::Browser) return plan;
  const bool redirect = statusCode == 301 || statusCode == 302 || statusCode == 303 ||
                        statusCode == 307 || statusCode == 308;
  if (!redirect || nextUrl.empty()) return {};
  const bool keepsRequest = statusCode == 307 || statusCode == 308;
  if (!keepsRequest || !SameOrigin(firstUrl, nextUrl)) return {RedirectAction::Refuse};
  if (plan.action != RedirectAction::Follow) return {RedirectAction::Fail};
  return {RedirectAction::Follow, verb, sendBody};
}

bool IsOriginBoundLine(std::string_view line) {
  return NameIsOneOf(line, {"Authorization", "Proxy-Authorization", "Cookie"});
}

bool IsBodyLine(std::string_view line) {
  return NameIsOneOf(line, {"Content-Type", "Content-Length", "Content-Encoding",
                            "Content-Language", "Content-Location", "Transfer-Encoding"});
}

RedirectPlan PlanRedirect(int statusCode, std::string_view nextUrl, bool fromSecure,
                          int redirectsSoFar, std::string_view verb, bool sendBody) {
  const bool followed = statusCode == 301 || statusCode == 302 || statusCode == 303 ||
                        statusCode == 307 || statusCode == 308;
  if (!followed || nextUrl.empty()) return {};
  const bool toSecure = StartsWithText(nextUrl, "https://", true);
  if (!toSecure && !StartsWithText(nextUrl, "http://", true)) return {RedirectAction::Fail};
  // Leaving https for http is refused quietly: the redirect response itself is delivered.
  if (fromSecure && !toSecure) return {};
  // The check comes before following, so with a limit of 10 the eleventh redirect fails.
  if (redirectsSoFar >= kMaxRedirects) return {RedirectAction::Fail};
  // 303 turns every verb but HEAD into GET, 301 and 302 turn POST into GET; GET sends no body.
  if ((statusCode == 303 && verb != "HEAD") ||
      ((statusCode == 301 || statusCode == 302) && verb == "POST")) {
    return {RedirectAction::Follow, "GET", false};
  }
  return {RedirectAction::Follow, verb, sendBody};
}

}  // namespace quorvel
