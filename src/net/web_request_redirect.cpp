#include "net/web_request_redirect.h"

#include <initializer_list>

#include "text/text_search.h"

namespace quorvel {
namespace {

bool NameIsOneOf(std::string_view line, std::initializer_list<std::string_view> names) {
  std::string_view name = line.substr(0, line.find_first_of(":;"));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  for (const std::string_view candidate : names) {
    if (name.size() == candidate.size() && StartsWithText(name, candidate, true)) return true;
  }
  return false;
}

}  // namespace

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
  if (!toSecure && !StartsWithText(nextUrl, "http://", true)) return {RedirectAction::kFail};
  // Leaving https for http is refused quietly: the redirect response itself is delivered.
  if (fromSecure && !toSecure) return {};
  if (redirectsSoFar >= kMaxRedirects) return {RedirectAction::kFail};
  // 303 turns every verb but HEAD into GET, 301 and 302 turn POST into GET; GET sends no body.
  if ((statusCode == 303 && verb != "HEAD") ||
      ((statusCode == 301 || statusCode == 302) && verb == "POST")) {
    return {RedirectAction::kFollow, "GET", false};
  }
  return {RedirectAction::kFollow, verb, sendBody};
}

}  // namespace quorvel
