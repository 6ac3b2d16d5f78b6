/*
 * Checks the redirect planner, which needs no network, against tables of cases. PlanRedirect takes
 * a status, a Location value, whether the request that got it was secure, how many redirects came
 * before, the verb and whether a body was sent. From these it chooses to deliver, follow or fail,
 * and on follow gives the next verb and body flag. PlanRedirectUnder adds the Submission rule,
 * under which these rows follow only 307 and 308 to the first URL's origin, while its Browser rule
 * behaves as PlanRedirect does. IsOriginBoundLine and IsBodyLine sort request header lines by
 * their field name.
 */
#include "net/web_request_redirect.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(PlanRedirect, Table) {
  using enum RedirectAction;
  // Each row holds the response, the state of the request that got it, and the expected plan;
  // nextVerb and nextBody matter only when action is Follow.
  const struct {
    int status;
    std::string next;
    bool fromSecure;
    int redirects;
    std::string verb;
    bool body;
    RedirectAction action;
    std::string nextVerb;
    bool nextBody;
  } cases[] = {
      {200, "http://h/", false, 0, "GET", false, Deliver, "", false},
      {304, "http://h/", false, 0, "GET", false, Deliver, "", false},
      {302, "", false, 0, "GET", false, Deliver, "", false},  // no Location
      {302, "http://h/", false, 0, "GET", false, Follow, "GET", false},
      {301, "https://h/", false, 0, "POST", true, Follow, "GET", false},
      {302, "http://h/", false, 0, "POST", true, Follow, "GET", false},
      {302, "http://h/", false, 0, "PUT", true, Follow, "PUT", true},
      {303, "http://h/", false, 0, "PUT", true, Follow, "GET", false},
      {303, "http://h/", false, 0, "HEAD", false, Follow, "HEAD", false},
      {307, "http://h/", false, 0, "POST", true, Follow, "POST", true},
      {308, "HTTP://h/", false, 0, "POST", true, Follow, "POST", true},
      {302, "https://h/", true, 0, "GET", false, Follow, "GET", false},
      {302, "http://h/", true, 0, "GET", false, Deliver, "", false},  // never https to http
      {302, "ftp://h/", false, 0, "GET", false, Fail, "", false},
      {302, "http://h/", false, 9, "GET", false, Follow, "GET", false},  // the 10th
      {302, "http://h/", false, 10, "GET", false, Fail, "", false},      // the 11th
  };
  // Rows trace the rule: 301 and 302 turn a POST into a GET without body but keep PUT with its
  // body, 303 turns all but HEAD into a GET, and 307 and 308 keep verb and body. Schemes match
  // regardless of case. A secure request does not follow an http Location. With 9 redirects made
  // one more is followed, and with 10 the plan fails.
  for (const auto& c : cases) {
    const RedirectPlan plan =
        PlanRedirect(c.status, c.next, c.fromSecure, c.redirects, c.verb, c.body);
    EXPECT_EQ(plan.action, c.action) << c.status << " " << c.next << " " << c.redirects;
    // Rows whose action is not Follow leave verb and body empty, so only a Follow plan has them
    // checked.
    if (plan.action != Follow) continue;
    EXPECT_EQ(plan.verb, c.nextVerb) << c.status << " " << c.verb;
    EXPECT_EQ(plan.sendBody, c.nextBody) << c.status << " " << c.verb;
  }
}

TEST(PlanRedirectUnder, ASubmissionStaysWhereItWasSent) {
  using enum RedirectAction;
  // A secure POST target; every Follow below must share its scheme, host and port.
  const std::string first = "https://api.example.com/urls?token=t";
  const struct {
    int status;
    std::string next;
    RedirectAction action;
  } cases[] = {
      {200, "https://api.example.com/x", Deliver},
      {302, "", Deliver},  // no Location: the response itself is the reply
      {300, "https://api.example.com/x", Deliver},
      {301, "https://api.example.com/x", Refuse},
      {302, "https://api.example.com/x", Refuse},
      {303, "https://api.example.com/x", Refuse},
      {307, "https://api.example.com/x", Follow},
      {308, "HTTPS://API.example.com:443/x", Follow},  // the same origin, written otherwise
      {307, "https://other.example.com/x", Refuse},
      {308, "http://api.example.com/x", Refuse},        // another scheme
      {307, "https://api.example.com:8443/x", Refuse},  // another port
      {307, "not a url", Refuse},
  };
  // Under Submission, 301 to 303 refuse instead of turning the POST into a GET. 300 and a missing
  // Location deliver. A 307 or 308 follows only when the host matches regardless of case and the
  // port equals the first URL's, with 443 written out counting as none.
  for (const auto& c : cases) {
    const RedirectPlan plan =
        PlanRedirectUnder(RedirectRule::Submission, c.status, c.next, first, true, 0, "POST", true);
    EXPECT_EQ(plan.action, c.action) << c.status << " " << c.next;
    if (plan.action != Follow) continue;
    // A followed submission repeats the same POST with its body.
    EXPECT_EQ(plan.verb, "POST") << c.status;
    EXPECT_TRUE(plan.sendBody) << c.status;
  }
  // The tenth redirect is the last, as for the window.
  EXPECT_EQ(
      PlanRedirectUnder(RedirectRule::Submission, 307, first, first, true, 10, "POST", true).action,
      Fail);
  // The window's rule is PlanRedirect's.
  EXPECT_EQ(
      PlanRedirectUnder(RedirectRule::Browser, 302, "https://other/", first, true, 0, "POST", true)
          .verb,
      "GET");
}

// A line counts by its exact field name in any case, ended by a colon or a semicolon as in
// COOKIE;, so Cookie2, X-Authorization and Set-Cookie are not origin-bound. Body lines are the
// four content framing fields shown, not every Content- field, as Content-MD5 shows.
TEST(RedirectLines, OriginBoundAndBodyLines) {
  const struct {
    std::string line;
    bool originBound, body;
  } cases[] = {
      {"Authorization: Bearer t", true, false},
      {"authorization:Basic x", true, false},
      {"Proxy-Authorization: Basic x", true, false},
      {"Cookie: a=1", true, false},
      {"COOKIE;", true, false},
      {"Cookie2: a=1", false, false},
      {"X-Authorization: t", false, false},
      {"Set-Cookie: a=1", false, false},
      {"Content-Type: text/plain", false, true},
      {"content-length: 4", false, true},
      {"Content-Encoding: gzip", false, true},
      {"Transfer-Encoding: chunked", false, true},
      {"Content-MD5: x", false, false},
      {"Accept: */*", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOriginBoundLine(c.line), c.originBound) << c.line;
    EXPECT_EQ(IsBodyLine(c.line), c.body) << c.line;
  }
}

}  // namespace
}  // namespace quorvel
