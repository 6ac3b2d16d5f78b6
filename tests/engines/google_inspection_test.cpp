// Google's URL Inspection without the network: the properties asked and their order, the call's
// body, each verdict and coverage state of a reply, each refusal and limit, and the coverage
// state in Chinese.
#include "engines/google/google_inspection.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engines/google/coverage_words.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

const InspectionAccount kAccount{.clientEmail = "pusher@p.iam.gserviceaccount.com",
                                 .projectId = "quorvel-test"};

std::string Reply(const Json& indexStatusResult) {
  return Json{{"inspectionResult",
               {{"inspectionResultLink", "https://search.google.com/x"},
                {"indexStatusResult", indexStatusResult}}}}
      .dump();
}

std::string Error(int code, const std::string& message, const std::string& status,
                  const Json& details = nullptr) {
  Json error = {{"code", code}, {"message", message}, {"status", status}};
  if (!details.is_null()) error["details"] = details;
  return Json{{"error", error}}.dump();
}

InspectResult Judge(int status, const std::string& body,
                    const std::vector<std::string>& tried = {"https://www.example.com/"},
                    const ReplyContext& context = {}) {
  return JudgeInspection(status, "", body, kAccount, tried, context).result;
}

TEST(GoogleInspectionTest, PropertiesAreAskedInTheirOrder) {
  const struct {
    std::string link;
    std::string given;
    std::string learnt;
    std::vector<std::string> candidates;
  } cases[] = {
      {"https://www.example.com/a?b",
       "",
       "",
       {"https://www.example.com/", "sc-domain:example.com"}},
      {"HTTP://Example.com:8080/a", "", "", {"http://example.com:8080/", "sc-domain:example.com"}},
      {"https://blog.example.com/a",
       "",
       "sc-domain:example.com",
       {"sc-domain:example.com", "https://blog.example.com/", "sc-domain:blog.example.com"}},
      // A property learnt for the host that does not hold the link (another scheme) is passed.
      {"http://www.example.com/a",
       "",
       "https://www.example.com/",
       {"http://www.example.com/", "sc-domain:example.com"}},
      {"https://www.example.com/a",
       "",
       "https://www.example.com/",
       {"https://www.example.com/", "sc-domain:example.com"}},
      {"https://www.example.com/a", "sc-domain:example.com", "x", {"sc-domain:example.com"}},
      {"ftp://example.com/a", "", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PropertyCandidates(c.link, c.given, c.learnt), c.candidates) << c.link;
  }
  EXPECT_EQ(
      Json::parse(InspectionBody("https://a.com/\xe4\xb8\xad", "sc-domain:a.com")),
      (Json{{"inspectionUrl", "https://a.com/\xe4\xb8\xad"}, {"siteUrl", "sc-domain:a.com"}}));
  EXPECT_EQ(InspectionScopes(),
            "https://www.googleapis.com/auth/indexing "
            "https://www.googleapis.com/auth/webmasters.readonly");
}

TEST(GoogleInspectionTest, APropertyHoldsTheLinksUnderIt) {
  const struct {
    std::string property;
    std::string link;
    bool covers;
  } cases[] = {
      {"https://example.com/", "https://EXAMPLE.com/a", true},
      {"https://example.com/", "https://example.com", true},
      {"https://example.com/blog/", "https://example.com/blog/x", true},
      {"https://example.com/blog/", "https://example.com/shop/x", false},
      {"https://example.com/", "http://example.com/a", false},
      {"https://example.com/", "https://www.example.com/a", false},
      {"sc-domain:example.com", "http://www.example.com/a", true},
      {"sc-domain:example.com", "https://example.com/a", true},
      {"sc-domain:example.com", "https://badexample.com/a", false},
      {"sc-domain:example.com", "mailto:a@example.com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PropertyCovers(c.property, c.link), c.covers) << c.property << " " << c.link;
  }
  for (const char* good :
       {"https://example.com/", "http://a.example.com/blog/", "sc-domain:example.com"}) {
    EXPECT_TRUE(IsSearchConsoleProperty(good)) << good;
  }
  for (const char* bad : {"https://example.com", "example.com", "sc-domain:", "sc-domain:a.com/x",
                          "ftp://example.com/", ""}) {
    EXPECT_FALSE(IsSearchConsoleProperty(bad)) << bad;
  }
}

TEST(GoogleInspectionTest, PassIsIndexedAndEveryOtherVerdictIsNot) {
  const struct {
    Json status;
    IndexState state;
  } cases[] = {
      {{{"verdict", "PASS"}}, IndexState::Indexed},
      {{{"verdict", "PARTIAL"}}, IndexState::NotIndexed},
      {{{"verdict", "FAIL"}}, IndexState::NotIndexed},
      {{{"verdict", "NEUTRAL"}}, IndexState::NotIndexed},
      {{{"verdict", "VERDICT_UNSPECIFIED"}}, IndexState::NotIndexed},
      {{{"verdict", "SOMETHING_NEW"}}, IndexState::NotIndexed},
      {Json::object(), IndexState::NotIndexed},  // the default verdict, left out
  };
  for (const auto& c : cases) {
    const InspectResult r = Judge(200, Reply(c.status));
    EXPECT_EQ(r.answer.state, c.state) << c.status;
    EXPECT_FALSE(r.refused || r.mayRetry || r.dayLimitReached) << c.status;
    EXPECT_EQ(r.answer.why, "") << c.status;
    EXPECT_EQ(r.answer.Field("verdict"), c.status.value("verdict", "")) << c.status;
  }
}

TEST(GoogleInspectionTest, TheIndexStatusFieldsAreKeptUnderTheirNames) {
  const InspectResult full = Judge(200, Reply({{"verdict", "PASS"},
                                               {"coverageState", "Submitted and indexed"},
                                               {"robotsTxtState", "ALLOWED"},
                                               {"indexingState", "INDEXING_ALLOWED"},
                                               {"lastCrawlTime", "2024-03-05T06:07:08.123456Z"},
                                               {"pageFetchState", "SUCCESSFUL"},
                                               {"googleCanonical", "https://www.example.com/a"},
                                               {"userCanonical", "https://www.example.com/a"},
                                               {"sitemap", {"https://www.example.com/sitemap.xml"}},
                                               {"crawledAs", "MOBILE"}}));
  EXPECT_EQ(full.answer.fields, (Fields{{"verdict", "PASS"},
                                        {"coverage", "Submitted and indexed"},
                                        {"last_crawl", "2024-03-05T06:07:08Z"},
                                        {"page_fetch", "SUCCESSFUL"},
                                        {"indexing", "INDEXING_ALLOWED"},
                                        {"robots_txt", "ALLOWED"},
                                        {"google_canonical", "https://www.example.com/a"}}));
  EXPECT_EQ(full.answer.lastCrawl, 1709618828);
  EXPECT_TRUE(full.answer.CountsAsIndexed());
  // Only what the reply gives; a crawl time that is no date is kept as given, without seconds.
  const InspectResult some = Judge(200, Reply({{"verdict", "NEUTRAL"},
                                               {"coverageState", "URL is unknown to Google"},
                                               {"lastCrawlTime", "yesterday"},
                                               {"googleCanonical", 7}}));
  EXPECT_EQ(some.answer.fields, (Fields{{"verdict", "NEUTRAL"},
                                        {"coverage", "URL is unknown to Google"},
                                        {"last_crawl", "yesterday"}}));
  EXPECT_FALSE(some.answer.lastCrawl);
}

// One state per family of Google's coverage states: indexed, crawled or discovered but not
// indexed, unknown, excluded on purpose (redirect, noindex, robots.txt, canonical), errors.
TEST(GoogleInspectionTest, EachCoverageFamilyReadsAndHasChineseWords) {
  const struct {
    std::string verdict;
    std::string coverage;
    IndexState state;
    std::string chinese;
  } cases[] = {
      {"PASS", "Submitted and indexed", IndexState::Indexed, "已提交并编入索引"},
      {"PASS", "Indexed, not submitted in sitemap", IndexState::Indexed,
       "已编入索引，但未在站点地图中提交"},
      {"NEUTRAL", "Crawled - currently not indexed", IndexState::NotIndexed,
       "已抓取 - 尚未编入索引"},
      {"NEUTRAL", "Discovered \xe2\x80\x93 currently not indexed", IndexState::NotIndexed,
       "已发现 - 尚未编入索引"},
      {"NEUTRAL", "URL is unknown to Google", IndexState::NotIndexed, "Google 尚不知道此网址"},
      {"NEUTRAL", "Page with redirect", IndexState::NotIndexed, "网页会自动重定向"},
      {"NEUTRAL", "Excluded by \xe2\x80\x98noindex\xe2\x80\x99 tag", IndexState::NotIndexed,
       "已被“noindex”标记排除"},
      {"NEUTRAL", "excluded by 'noindex'  tag", IndexState::NotIndexed, "已被“noindex”标记排除"},
      {"FAIL", "Blocked by robots.txt", IndexState::NotIndexed, "已被 robots.txt 屏蔽"},
      {"NEUTRAL", "Duplicate without user-selected canonical", IndexState::NotIndexed,
       "重复网页，用户未选定规范网页"},
      {"NEUTRAL", "Alternate page with proper canonical tag", IndexState::NotIndexed,
       "备用网页（有适当的规范标记）"},
      {"FAIL", "Not found (404)", IndexState::NotIndexed, "未找到 (404)"},
      {"FAIL", "Soft 404", IndexState::NotIndexed, "软 404"},
      {"FAIL", "Server error (5xx)", IndexState::NotIndexed, "服务器错误 (5xx)"},
      {"NEUTRAL", "A state Google added later", IndexState::NotIndexed,
       "A state Google added later"},
  };
  for (const auto& c : cases) {
    const InspectResult r =
        Judge(200, Reply({{"verdict", c.verdict}, {"coverageState", c.coverage}}));
    EXPECT_EQ(r.answer.state, c.state) << c.coverage;
    EXPECT_EQ(r.answer.Field("coverage"), c.coverage);
    EXPECT_EQ(CoverageWords(c.coverage, Language::English), c.coverage);
    EXPECT_EQ(CoverageWords(c.coverage, Language::Chinese), c.chinese) << c.coverage;
  }
}

TEST(GoogleInspectionTest, EachRefusalAndLimitIsToldApart) {
  const Json disabledInfo = {{{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                              {"reason", "SERVICE_DISABLED"},
                              {"metadata", {{"consumer", "projects/555"}}}}};
  const Json dayQuota = {{{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                          {"reason", "RATE_LIMIT_EXCEEDED"},
                          {"metadata", {{"quota_limit", "UrlInspectionPerDayPerSite"}}}}};
  const Json minuteQuota = {{{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                             {"reason", "RATE_LIMIT_EXCEEDED"},
                             {"metadata", {{"quota_limit", "UrlInspectionPerMinutePerSite"}}}}};
  const struct {
    std::string name;
    int status;
    std::string body;
    bool refused, notAUser, day, retry;
    std::string why;  // a part of it
  } cases[] = {
      {"token refused", 401,
       Error(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED"), true,
       false, false, false, "the Google service-account key is not valid"},
      {"API not enabled (ErrorInfo)", 403,
       Error(403, "Forbidden", "PERMISSION_DENIED", disabledInfo), true, false, false, false,
       "the Search Console API is not enabled in the Google Cloud project quorvel-test (555) of "
       "the service account: enable it there"},
      {"API not enabled (words)", 403,
       Error(403,
             "Google Search Console API has not been used in project 123 before or it is "
             "disabled.",
             "PERMISSION_DENIED"),
       true, false, false, false, "project quorvel-test (123)"},
      {"API not enabled (older list)", 403,
       Json{{"error", {{"code", 403}, {"errors", {{{"reason", "accessNotConfigured"}}}}}}}.dump(),
       true, false, false, false, "is not enabled in the Google Cloud project quorvel-test of"},
      {"not a user", 403,
       Error(403, "User does not have sufficient permission for site 'https://www.example.com/'.",
             "PERMISSION_DENIED"),
       true, true, false, false,
       "the service account pusher@p.iam.gserviceaccount.com is not a user of the Search "
       "Console property https://www.example.com/: add it as a user"},
      {"day (words)", 429,
       Error(429, "Quota exceeded for quota metric 'Queries' and limit 'Queries per day'",
             "RESOURCE_EXHAUSTED"),
       false, false, true, false, "the day's URL inspections are used up"},
      {"day (metadata)", 429, Error(429, "Quota exceeded.", "RESOURCE_EXHAUSTED", dayQuota), false,
       false, true, false, "the day's URL inspections are used up"},
      {"minute", 429, Error(429, "Quota exceeded.", "RESOURCE_EXHAUSTED", minuteQuota), false,
       false, false, true, "Google asks to slow down the URL inspections"},
      {"exhausted without 429", 400, Error(400, "Quota exceeded.", "RESOURCE_EXHAUSTED"), false,
       false, false, true, "Google asks to slow down the URL inspections"},
      {"server", 503, Error(503, "The service is unavailable.", "UNAVAILABLE"), false, false, false,
       true, "HTTP 503: The service is unavailable."},
      {"not valid", 400, Error(400, "Invalid value at 'inspection_url'", "INVALID_ARGUMENT"), false,
       false, false, false, "Google did not inspect the link (HTTP 400: Invalid value"},
      {"unreadable", 200, "<html>", false, false, false, false,
       "unreadable reply: the reply is no JSON object"},
      {"no index status", 200, R"({"inspectionResult":{}})", false, false, false, false,
       "the reply has no inspectionResult.indexStatusResult"},
      {"verdict no text", 200, Reply({{"verdict", 1}}), false, false, false, false,
       "the reply's verdict cannot be read"},
  };
  for (const auto& c : cases) {
    const InspectionJudgement j =
        JudgeInspection(c.status, "", c.body, kAccount, {"https://www.example.com/"});
    EXPECT_EQ(j.result.answer.state, IndexState::Unknown) << c.name;
    EXPECT_EQ(j.result.refused, c.refused) << c.name;
    EXPECT_EQ(j.notAUser, c.notAUser) << c.name;
    EXPECT_EQ(j.result.dayLimitReached, c.day) << c.name;
    EXPECT_EQ(j.result.mayRetry, c.retry) << c.name;
    EXPECT_NE(j.result.answer.why.find(c.why), std::string::npos)
        << c.name << ": " << j.result.answer.why;
    EXPECT_TRUE(j.result.answer.fields.empty()) << c.name;
  }
  // Not a user after the fallback: every property tried is named.
  const InspectionJudgement both =
      JudgeInspection(403, "", Error(403, "User does not have sufficient permission", ""), kAccount,
                      {"https://www.example.com/", "sc-domain:example.com"});
  EXPECT_NE(both.result.answer.why.find(
                "property https://www.example.com/ or sc-domain:example.com: add it"),
            std::string::npos)
      << both.result.answer.why;
}

TEST(GoogleInspectionTest, NoReplyIsRetriedWithTheTransportReason) {
  const ReplyContext refused{.report = {.fault = NetFault::Connect, .detail = "Connection refused"},
                             .host = "searchconsole.googleapis.com"};
  const InspectResult none = Judge(0, "", {"https://www.example.com/"}, refused);
  EXPECT_TRUE(none.mayRetry);
  EXPECT_FALSE(none.refused);
  EXPECT_EQ(none.answer.reason, FailureReason::Connect);
  EXPECT_NE(none.answer.why.find("could not connect to searchconsole.googleapis.com"),
            std::string::npos);
  // Redirected away: no reply is believed, and none would be.
  const ReplyContext redirected{
      .report = {.fault = NetFault::Redirected, .detail = "https://elsewhere.example/"},
      .host = "searchconsole.googleapis.com"};
  const InspectResult away = Judge(0, "", {"https://www.example.com/"}, redirected);
  EXPECT_TRUE(away.refused);
  EXPECT_FALSE(away.mayRetry);
  EXPECT_EQ(away.answer.reason, FailureReason::Redirected);
  // A 200 cut at the size kept is no answer either.
  const InspectResult cut =
      Judge(200, Reply({{"verdict", "PASS"}}).substr(0, 20), {"https://www.example.com/"},
            {.report = {.bodyCut = true}, .host = "h"});
  EXPECT_EQ(cut.answer.state, IndexState::Unknown);
  EXPECT_EQ(cut.answer.reason, FailureReason::TooLarge);
}

}  // namespace
}  // namespace quorvel::cli
