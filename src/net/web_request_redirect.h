#pragma once
// The redirect policies of the page client. The window's is the Windows HTTP service's default:
// 301, 302, 303, 307 and 308 are followed, at most 10 times, only to http and https, never from
// https to http. A submission to a search engine is never turned into another request: 301, 302
// and 303 (which would turn the POST into a GET without its links) are not followed, 307 and 308
// only within the first request's scheme, host and port, with the body and every header.
#include <string_view>

namespace quorvel {

inline constexpr int kMaxRedirects = 10;

enum class RedirectRule : unsigned char {
  Browser,     // the window's
  Submission,  // quorvel-push's
};

enum class RedirectAction {
  Deliver,  // this response is the final one
  Follow,   // request `nextUrl` with `verb`, with or without the body
  Fail,     // the call fails as "no response"
  Refuse,   // a submission's redirect that is not followed: the call fails as redirected
};

struct RedirectPlan {
  RedirectAction action = RedirectAction::Deliver;
  std::string_view verb;
  bool sendBody = false;
};

// What to do with a response of `statusCode` that points to `nextUrl` (absolute, empty when the
// response names no target), after `redirectsSoFar` redirects of a `verb` request.
RedirectPlan PlanRedirect(int statusCode, std::string_view nextUrl, bool fromSecure,
                          int redirectsSoFar, std::string_view verb, bool sendBody);

// PlanRedirect under `rule`; `firstUrl` is the address the call began with.
RedirectPlan PlanRedirectUnder(RedirectRule rule, int statusCode, std::string_view nextUrl,
                               std::string_view firstUrl, bool fromSecure, int redirectsSoFar,
                               std::string_view verb, bool sendBody);

// Both absolute URLs have the same scheme, host and port (the scheme's own port when none is
// written); false when either cannot be read.
bool SameOrigin(std::string_view a, std::string_view b);

// A line of the caller's block ("Name: value", or "Name;" for an empty value) that holds
// credentials or cookies: Authorization, Proxy-Authorization and Cookie go only to the first
// request's scheme, host and port, never to another one a redirect points to.
bool IsOriginBoundLine(std::string_view line);

// A line that describes the request body (Content-Type, Content-Length, Content-Encoding ...):
// left out once a redirect has dropped the body.
bool IsBodyLine(std::string_view line);

}  // namespace quorvel
