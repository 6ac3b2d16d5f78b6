#include "net/web_request_redirect.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(PlanRedirect, Table) {
  using enum RedirectAction;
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
      {200, "http://h/", false, 0, "GET", false, kDeliver, "", false},
      {304, "http://h/", false, 0, "GET", false, kDeliver, "", false},
      {302, "", false, 0, "GET", false, kDeliver, "", false},  // no Location
      {302, "http://h/", false, 0, "GET", false, kFollow, "GET", false},
      {301, "https://h/", false, 0, "POST", true, kFollow, "GET", false},
      {302, "http://h/", false, 0, "POST", true, kFollow, "GET", false},
      {302, "http://h/", false, 0, "PUT", true, kFollow, "PUT", true},
      {303, "http://h/", false, 0, "PUT", true, kFollow, "GET", false},
      {303, "http://h/", false, 0, "HEAD", false, kFollow, "HEAD", false},
      {307, "http://h/", false, 0, "POST", true, kFollow, "POST", true},
      {308, "HTTP://h/", false, 0, "POST", true, kFollow, "POST", true},
      {302, "https://h/", true, 0, "GET", false, kFollow, "GET", false},
      {302, "http://h/", true, 0, "GET", false, kDeliver, "", false},  // never https to http
      {302, "ftp://h/", false, 0, "GET", false, kFail, "", false},
      {302, "http://h/", false, 9, "GET", false, kFollow, "GET", false},  // the 10th
      {302, "http://h/", false, 10, "GET", false, kFail, "", false},      // the 11th
  };
  for (const auto& c : cases) {
    const RedirectPlan plan =
        PlanRedirect(c.status, c.next, c.fromSecure, c.redirects, c.verb, c.body);
    EXPECT_EQ(plan.action, c.action) << c.status << " " << c.next << " " << c.redirects;
    if (plan.action != kFollow) continue;
    EXPECT_EQ(plan.verb, c.nextVerb) << c.status << " " << c.verb;
    EXPECT_EQ(plan.sendBody, c.nextBody) << c.status << " " << c.verb;
  }
}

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
