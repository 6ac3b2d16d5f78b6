// Bing's GetUrlInfo without the network: the query, the WCF dates, a page crawled or never
// crawled, and each error as for submissions, with the key kept out of every answer.
#include "engines/bing/bing_inspection.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Every why text is searched for this key, which must never appear in it.
constexpr std::string_view kKey = "0123456789abcdef0123456789ABCDEF";
// The year-one date, the lower bound ParseBingDate accepts, which the reply gives for a page never
// crawled or never discovered.
constexpr std::string_view kNever = "/Date(-62135596800000)/";

// Fixes the site and key and leaves the client message empty, so each case varies only status,
// body and context.
InspectResult Judge(int status, const std::string& body, const ReplyContext& context = {}) {
  return JudgeBingUrlInfo(status, "", body, "https://www.example.com", kKey, context);
}

// Nests the answer under d, as the reply does.
std::string UrlInfo(const Json& d) { return Json{{"d", d}}.dump(); }

// The zone suffix must be + or - and four digits, and it never changes the number: +0800 and -0700
// both give 1589414400000. The value -62135568000000-0800, eight hours (28800000 ms) after the
// lower bound, also stays as written. Both slashes and both parentheses are required.
TEST(BingInspectionTest, DatesAreMillisecondsWhateverTheZone) {
  const struct {
    std::string text;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"/Date(1589414400000)/", 1589414400000},
      {"/Date(1589414400000+0800)/", 1589414400000},
      {"/Date(1589414400000-0700)/", 1589414400000},
      {"/Date(-62135596800000)/", -62135596800000},
      {"/Date(-62135568000000-0800)/", -62135568000000},
      {"/Date(0)/", 0},
      {"/Date()/", std::nullopt},
      {"/Date(12a)/", std::nullopt},
      {"/Date(1589414400000+08)/", std::nullopt},
      {"/Date(-62135596800001)/", std::nullopt},  // before the year 1
      {"2020-05-14T00:00:00Z", std::nullopt},
      {"/Date(1589414400000)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBingDate(c.text), c.ms) << c.text;
  // Both values are percent-encoded whole, so colon, slash, space, ?, = and & inside the page
  // address cannot break the query.
  EXPECT_EQ(UrlInfoQuery("https://www.example.com", "https://www.example.com/a b?c=d&e"),
            "siteUrl=https%3A%2F%2Fwww.example.com&url=https%3A%2F%2Fwww.example.com%2Fa%20b%3Fc%"
            "3Dd%26e");
}

// A 1970 date (86400000 ms, one day after the epoch) counts as not crawled, like the year-one
// value. lastCrawl is in seconds, with milliseconds dropped and the zone ignored:
// 1589414400999-0700 gives 1589414400. Fields come as UTC text in the order last_crawl,
// http_status, discovery_date. Size, anchor count and IsPage add no field, and neither does a zero
// HttpStatus.
TEST(BingInspectionTest, ARealCrawlDateIsCrawledAndTheYearOneIsNever) {
  const struct {
    std::string name;
    Json d;
    IndexState state;
    Fields fields;
    std::optional<std::int64_t> lastCrawl;
    int pageStatus;
  } cases[] = {
      {"crawled",
       {{"Url", "https://www.example.com/a"},
        {"HttpStatus", 200},
        {"LastCrawledDate", "/Date(1589414400000)/"},
        {"DiscoveryDate", "/Date(1580000000000+0800)/"},
        {"DocumentSize", 1234},
        {"AnchorCount", 3},
        {"IsPage", true}},
       IndexState::Crawled,
       {{"last_crawl", "2020-05-14T00:00:00Z"},
        {"http_status", "200"},
        {"discovery_date", "2020-01-26T00:53:20Z"}},
       1589414400,
       200},
      {"crawled, a 404 then",
       {{"HttpStatus", 404}, {"LastCrawledDate", "/Date(1589414400999-0700)/"}},
       IndexState::Crawled,
       {{"last_crawl", "2020-05-14T00:00:00Z"}, {"http_status", "404"}},
       1589414400,
       404},
      {"never crawled",
       {{"HttpStatus", 0},
        {"LastCrawledDate", std::string(kNever)},
        {"DiscoveryDate", std::string(kNever)}},
       IndexState::NotCrawled,
       {},
       std::nullopt,
       0},
      {"discovered, not yet crawled",
       {{"LastCrawledDate", std::string(kNever)}, {"DiscoveryDate", "/Date(1589414400000)/"}},
       IndexState::NotCrawled,
       {{"discovery_date", "2020-05-14T00:00:00Z"}},
       std::nullopt,
       0},
      {"a date before 1971",
       {{"LastCrawledDate", "/Date(86400000)/"}},
       IndexState::NotCrawled,
       {},
       std::nullopt,
       0},
  };
  for (const auto& c : cases) {
    const InspectResult r = Judge(200, UrlInfo(c.d));
    EXPECT_EQ(r.answer.state, c.state) << c.name;
    EXPECT_EQ(r.answer.fields, c.fields) << c.name;
    EXPECT_EQ(r.answer.lastCrawl, c.lastCrawl) << c.name;
    EXPECT_EQ(r.answer.pageStatus, c.pageStatus) << c.name;
    // CountsAsIndexed follows the page's own status, so the crawled 404 page does not count.
    EXPECT_EQ(r.answer.CountsAsIndexed(), c.pageStatus == 200) << c.name;
    // Every case here, crawled or not, is a plain answer: no refusal, retry or day limit.
    EXPECT_FALSE(r.refused || r.mayRetry || r.dayLimitReached) << c.name;
    EXPECT_EQ(r.httpStatus, 200);
  }
}

// Refusals (bad key, site not verified) are not retried. Throttling and server errors may be
// retried. An invalid URL or an unreadable reply is neither. Error 13 under d counts even with
// HTTP 200, and an echoed key is masked as *** wherever it appears.
TEST(BingInspectionTest, ErrorsReadAsForSubmissionsWithoutTheKey) {
  const auto error = [](int code, const std::string& message) {
    return Json{{"ErrorCode", code}, {"Message", message}}.dump();
  };
  const struct {
    std::string name;
    int status;
    std::string body;
    bool refused, retry;
    std::string why;
  } cases[] = {
      {"wrong key", 400, error(3, "ERROR!!! InvalidApiKey"), true, false,
       "the API key is not valid (HTTP 400, error 3: ERROR!!! InvalidApiKey)"},
      {"wrong key, echoed", 400,
       error(3, "ERROR!!! InvalidApiKey " + std::string(kKey) + " apikey=" + std::string(kKey)),
       true, false, "InvalidApiKey *** apikey=***)"},
      {"401", 401, "", true, false, "the API key is not valid (HTTP 401)"},
      {"site not verified", 400, error(14, "ERROR!!! NotAuthorized"), true, false,
       "the site https://www.example.com is not verified in Bing Webmaster Tools for this key"},
      {"site not verified, under d", 200,
       Json{{"d", {{"ErrorCode", 13}, {"Message", "NotAllowed"}}}}.dump(), true, false,
       "the site https://www.example.com is not verified"},
      {"throttled", 400, error(4, "ERROR!!! ThrottleUser"), false, true, "Bing asks to slow down"},
      {"server", 500, error(1, "ERROR!!! InternalError"), false, true, "HTTP 500, error 1"},
      {"not valid", 400, error(7, "ERROR!!! InvalidUrl"), false, false, "not valid (HTTP 400"},
      {"unreadable", 200, "{\"d\":null}", false, false, "the reply has no d"},
      {"no crawl date", 200, UrlInfo({{"HttpStatus", 200}}), false, false,
       "the reply has no d.LastCrawledDate"},
      {"no date", 200, UrlInfo({{"LastCrawledDate", "2020-05-14"}}), false, false,
       "the reply has no d.LastCrawledDate"},
  };
  for (const auto& c : cases) {
    const InspectResult r = Judge(c.status, c.body);
    // Every error leaves the state Unknown rather than not crawled.
    EXPECT_EQ(r.answer.state, IndexState::Unknown) << c.name;
    EXPECT_EQ(r.refused, c.refused) << c.name;
    EXPECT_EQ(r.mayRetry, c.retry) << c.name;
    EXPECT_FALSE(r.dayLimitReached) << c.name;
    // find checks c.why as a part of the text, not the whole of it.
    EXPECT_NE(r.answer.why.find(c.why), std::string::npos) << c.name << ": " << r.answer.why;
    EXPECT_EQ(r.answer.why.find(kKey), std::string::npos) << c.name;
  }
  // No reply: retried with the transport's reason; a redirect's target is shown without the key.
  const InspectResult none = Judge(
      0, "",
      {.report = {.fault = NetFault::Timeout, .detail = "timed out"}, .host = "ssl.bing.com"});
  EXPECT_TRUE(none.mayRetry);
  EXPECT_EQ(none.answer.reason, FailureReason::Timeout);
  const InspectResult away =
      Judge(0, "",
            {.report = {.fault = NetFault::Redirected,
                        .detail = "https://elsewhere.example/x?apikey=" + std::string(kKey)},
             .host = "ssl.bing.com"});
  // Unlike the timeout, a redirect is a refusal and is not retried.
  EXPECT_TRUE(away.refused);
  EXPECT_EQ(away.answer.why.find(kKey), std::string::npos) << away.answer.why;
}

}  // namespace
}  // namespace quorvel::cli
