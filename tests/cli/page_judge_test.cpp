/*
 * Tests JudgePage, which turns a page record, a parsed robots.txt and one crawler's settings into
 * a failure reason, an address to send instead, and a message. A table walks through each reason:
 * bad status, redirects, the single site form an engine accepts, robots rules and noindex per
 * crawler, and canonical addresses. Further tests cover pages that got no answer, the message
 * language, and the SameSite and RobotsPath helpers.
 */
#include "cli/page_judge.h"

#include <gtest/gtest.h>

#include "messages/messages.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kBaidu = "Baiduspider";
constexpr std::string_view kGoogle = "Googlebot";

TEST(PageJudgeTest, EachReasonForEachEngine) {
  // Baiduspider has its own group, so the * group does not apply to it. /admin is closed only to
  // other crawlers, and /private/ only to Baiduspider.
  const RobotsTxt robots = RobotsTxt::Parse(
      "User-agent: Baiduspider\nDisallow: /private/\n\nUser-agent: *\nDisallow: /admin\n");
  const struct {
    const char* name;
    PageRecord page;
    std::string_view crawler;
    std::string site;  // the engine's one form; empty: any
    FailureReason reason;
    std::string sendAs;
  } cases[] = {
      {"a plain page", {.link = "https://www.a.com/x", .status = 200}, kBaidu, "", {}, ""},
      {"answered 404",
       {.link = "https://www.a.com/x", .status = 404},
       kBaidu,
       "",
       FailureReason::PageStatus,
       ""},
      {"answered 500 after a redirect on the site",
       {.link = "https://www.a.com/x", .status = 500, .final = "https://www.a.com/y"},
       kBaidu,
       "",
       FailureReason::PageStatus,
       ""},
      {"redirected on the site: the target instead",
       {.link = "http://a.com/x", .status = 200, .final = "https://www.a.com/x"},
       kBaidu,
       "",
       FailureReason::Redirect,
       "https://www.a.com/x"},
      {"redirected to another site",
       {.link = "https://www.a.com/x", .status = 200, .final = "https://b.com/x"},
       kBaidu,
       "",
       FailureReason::Redirect,
       ""},
      {"redirects in a loop",
       {.link = "https://www.a.com/x", .status = 301, .reason = std::string(kRedirectLoop)},
       kBaidu,
       "",
       FailureReason::Redirect,
       ""},
      {"redirects too often",
       {.link = "https://www.a.com/x", .status = 302, .reason = std::string(kTooManyRedirects)},
       kBaidu,
       "",
       FailureReason::Redirect,
       ""},
      {"the site's other host form",
       {.link = "https://a.com/x", .status = 200},
       kBaidu,
       "https://www.a.com",
       FailureReason::OtherSite,
       ""},
      {"the site's other scheme",
       {.link = "http://www.a.com/x", .status = 200},
       kBaidu,
       "https://www.a.com",
       FailureReason::OtherSite,
       ""},
      {"the form the engine takes",
       {.link = "https://www.a.com/x", .status = 200},
       kBaidu,
       "https://www.a.com",
       {},
       ""},
      {"redirected into the form the engine takes",
       {.link = "http://a.com/x", .status = 200, .final = "https://www.a.com/x"},
       kBaidu,
       "https://www.a.com",
       FailureReason::Redirect,
       "https://www.a.com/x"},
      {"disallowed for Baidu's crawler",
       {.link = "https://a.com/private/1", .status = 200},
       kBaidu,
       "",
       FailureReason::Robots,
       ""},
      {"the same page for Google's",
       {.link = "https://a.com/private/1", .status = 200},
       kGoogle,
       "",
       {},
       ""},
      {"disallowed for every other crawler",
       {.link = "https://a.com/admin?x=1", .status = 200},
       kGoogle,
       "",
       FailureReason::Robots,
       ""},
      {"noindex for all",
       {.link = "https://a.com/x", .status = 200, .noindex = "*"},
       kGoogle,
       "",
       FailureReason::NoIndex,
       ""},
      {"noindex for Baidu only",
       {.link = "https://a.com/x", .status = 200, .noindex = "baiduspider"},
       kBaidu,
       "",
       FailureReason::NoIndex,
       ""},
      {"Baidu's noindex does not bind Google",
       {.link = "https://a.com/x", .status = 200, .noindex = "baiduspider"},
       kGoogle,
       "",
       {},
       ""},
      {"canonical elsewhere on the site: sent instead",
       {.link = "https://a.com/x?utm=1", .status = 200, .canonical = "https://a.com/x"},
       kBaidu,
       "",
       FailureReason::Canonical,
       "https://a.com/x"},
      {"canonical on another site",
       {.link = "https://a.com/x", .status = 200, .canonical = "https://b.com/x"},
       kBaidu,
       "",
       FailureReason::Canonical,
       ""},
      {"canonical itself",
       {.link = "https://a.com/x", .status = 200, .canonical = "https://a.com/x"},
       kBaidu,
       "",
       {},
       ""},
      {"canonical in the site's other form",
       {.link = "https://www.a.com/x", .status = 200, .canonical = "http://www.a.com/x"},
       kBaidu,
       "https://www.a.com",
       FailureReason::OtherSite,
       ""},
  };
  // Where two reasons could apply, the table fixes the winner. A canonical in the site's other
  // form reports OtherSite, not Canonical, and a redirect into the accepted form still reports
  // Redirect.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PageJudgement j = JudgePage(c.page, robots, {.crawler = c.crawler, .siteOrigin = c.site});
    // Reasons are compared through their codes so a mismatch prints readably, and the judgement's
    // message is streamed to show why.
    EXPECT_EQ(FailureReasonCode(j.reason), FailureReasonCode(c.reason)) << j.message;
    EXPECT_EQ(j.sendAs, c.sendAs);
    // Skips holds exactly when there is a reason but no replacement address. A redirect or
    // canonical that stays on the site is sent as the other address instead of being dropped.
    EXPECT_EQ(j.Skips(), c.reason != FailureReason::None && c.sendAs.empty());
    // Every page in the table was answered, so none is left unchecked.
    EXPECT_FALSE(j.unchecked);
    // A message appears only when there is a reason.
    EXPECT_EQ(j.message.empty(), c.reason == FailureReason::None);
  }
}

TEST(PageJudgeTest, AnUnansweredPageGoesOutUncheckedAndAnUnreadableRobotsTxtKeepsEveryoneOut) {
  // A record with a reason but no status got no answer. It goes out with no failure but is flagged
  // unchecked, and its detail is carried in the message.
  const PageJudgement j =
      JudgePage({.link = "https://a.com/x", .reason = "dns", .detail = "host not found: a.com"},
                RobotsTxt::DisallowAll(), {.crawler = kBaidu});
  EXPECT_EQ(j.reason, FailureReason::None);
  EXPECT_TRUE(j.unchecked);
  EXPECT_NE(j.message.find("host not found"), std::string::npos);
  // Once the page has a status, DisallowAll blocks it as Robots.
  EXPECT_EQ(JudgePage({.link = "https://a.com/x", .status = 200}, RobotsTxt::DisallowAll(),
                      {.crawler = kBaidu})
                .reason,
            FailureReason::Robots);
}

TEST(PageJudgeTest, TheEnginesFormIsNamedInItsOwnLanguage) {
  SetMessageLanguage(Language::Chinese);
  const PageJudgement j =
      JudgePage({.link = "https://a.com/x", .status = 200}, RobotsTxt::AllowAll(),
                {.crawler = kBaidu, .siteOrigin = "https://www.a.com"});
  // The language is set back before asserting, so a failed check does not leave Chinese messages
  // for later tests.
  SetMessageLanguage(Language::English);
  EXPECT_EQ(j.message, "该搜索引擎只接受 https://www.a.com 的地址");
}

TEST(PageJudgeTest, SitesAndRobotsPaths) {
  EXPECT_TRUE(SameSite("http://www.a.com/x", "https://a.com:8080/y"));
  EXPECT_TRUE(SameSite("https://A.com/x", "https://a.com/y"));
  EXPECT_FALSE(SameSite("https://a.com/x", "https://b.a.com/x"));
  EXPECT_FALSE(SameSite("https://a.com/x", "mailto:x@a.com"));
  // RobotsPath keeps the path and query, uses / when the path is empty, drops the fragment and
  // leaves percent escapes as written.
  EXPECT_EQ(RobotsPath("https://a.com"), "/");
  EXPECT_EQ(RobotsPath("https://a.com?q=1"), "/?q=1");
  EXPECT_EQ(RobotsPath("https://a.com/p/q?x=%E4#top"), "/p/q?x=%E4");
}

}  // namespace
}  // namespace quorvel::cli
