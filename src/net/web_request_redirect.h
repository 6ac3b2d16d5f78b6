#pragma once
// The redirect policy of the page client, the Windows HTTP service's default: 301, 302, 303,
// 307 and 308 are followed, at most 10 times, only to http and https, never from https to http.
#include <string_view>

namespace quorvel {

inline constexpr int kMaxRedirects = 10;

enum class RedirectAction {
  kDeliver,  // this response is the final one
  kFollow,   // request `nextUrl` with `verb`, with or without the body
  kFail,     // the call fails as "no response"
};

struct RedirectPlan {
  RedirectAction action = RedirectAction::kDeliver;
  std::string_view verb;
  bool sendBody = false;
};

// What to do with a response of `statusCode` that points to `nextUrl` (absolute, empty when the
// response names no target), after `redirectsSoFar` redirects of a `verb` request.
RedirectPlan PlanRedirect(int statusCode, std::string_view nextUrl, bool fromSecure,
                          int redirectsSoFar, std::string_view verb, bool sendBody);

}  // namespace quorvel
