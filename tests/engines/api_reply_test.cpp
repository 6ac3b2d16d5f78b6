/*
 * Checks how the push API's JSON replies are read and the verdict built from them. ParseApiReply
 * fills optional fields and drops values of the wrong type or too large for their integer.
 * JudgeReply takes the HTTP status, the client's message, the body and the links sent, and returns
 * one LinkVerdict per link in order, plus the request's retry, quota, stop and remain.
 * IsDailyAddress decides from the API address alone whether the daily type is in use.
 */
#include "engines/baidu/api_reply.h"

#include <gtest/gtest.h>

#include "engines/baidu/baidu_address.h"
#include "text/encoding.h"

namespace quorvel::cli {
namespace {

using V = LinkVerdict;
constexpr Outcome kAccepted = Outcome::Accepted;

TEST(ApiReplyTest, ParsesFieldsAndToleratesJunk) {
  const ApiReply full = ParseApiReply(
      R"({"remain":4999,"success":2,"not_same_site":["http://x.com/"],"not_valid":["*",5]})");
  EXPECT_TRUE(full.isObject);
  EXPECT_EQ(full.success, 2);
  EXPECT_EQ(full.remain, 4999);
  EXPECT_EQ(full.notSameSite, std::vector<std::string>{"http://x.com/"});
  EXPECT_EQ(full.notValid, std::vector<std::string>{"*"});  // a non-string item is left out
  EXPECT_FALSE(full.Daily());
  // A reply with _daily fields is read through Success() and Remain(), which give the daily counts
  // while success itself stays empty.
  const ApiReply daily = ParseApiReply(R"({"success_daily":1,"remain_daily":9,"not_valid":["*"]})");
  EXPECT_TRUE(daily.Daily());
  EXPECT_EQ(daily.Success(), 1);
  EXPECT_EQ(daily.Remain(), 9);
  EXPECT_FALSE(daily.success.has_value());
  const ApiReply error = ParseApiReply(R"({"error":401,"message":"token is not valid"})");
  EXPECT_EQ(error.error, 401);
  EXPECT_EQ(error.message, "token is not valid");
  // None of these yields success or remain: empty or non-object text, a string where a number
  // belongs, and numbers beyond a signed 64-bit integer.
  for (const char* junk : {"", "[1]", "{", "null", "{\"success\":\"1\"}", "{\"remain\":1e99}",
                           "{\"success\":18446744073709551615}"}) {
    const ApiReply reply = ParseApiReply(junk);
    EXPECT_FALSE(reply.success.has_value()) << junk;
    EXPECT_FALSE(reply.remain.has_value()) << junk;
  }
}

// Every case sends the same three links. Listed links take the outcome of the list that names
// them. Unlisted links pass when success counts as many as there are; with fewer, all three are
// refused and the message gives the count.
TEST(ApiReplyTest, JudgesEveryLinkOfARequest) {
  const std::vector<std::string> three = {"http://a/1", "http://a/2", "http://b/3"};
  const struct {
    std::string name;
    int status;
    std::string body;
    std::vector<LinkVerdict> links;
    bool retry, quota, stop;
    std::optional<std::int64_t> remain;
  } cases[] = {
      {"all accepted",
       200,
       R"({"success":3,"remain":10})",
       {V{kAccepted, ""}, V{kAccepted, ""}, V{kAccepted, ""}},
       false,
       false,
       false,
       10},
      {"listed links",
       200,
       R"({"success":1,"remain":0,"not_same_site":["http://b/3"],"not_valid":["http://a/2"]})",
       {V{kAccepted, ""}, V{Outcome::NotValid, ""}, V{Outcome::NotSameSite, ""}},
       false,
       true,
       false,
       0},
      {"fewer successes than unlisted links",
       200,
       R"({"success":1,"remain":5})",
       {V{Outcome::Refused, "the reply counts 1 accepted of 3"},
        V{Outcome::Refused, "the reply counts 1 accepted of 3"},
        V{Outcome::Refused, "the reply counts 1 accepted of 3"}},
       false,
       false,
       false,
       5},
      {"unreadable 200",
       200,
       "<html>busy</html>",
       {V{Outcome::Failed, "unreadable reply", FailureReason::Http},
        V{Outcome::Failed, "unreadable reply", FailureReason::Http},
        V{Outcome::Failed, "unreadable reply", FailureReason::Http}},
       false,
       false,
       false,
       std::nullopt},
      {"daily type",
       200,
       R"({"success_daily":1,"remain_daily":4,"not_same_site":["http://b/3"],"not_valid":["http://a/2"]})",
       {V{kAccepted, ""}, V{Outcome::NotValid, ""}, V{Outcome::NotSameSite, ""}},
       false,
       false,
       false,
       4},
      {"daily type: its own counts, not the ordinary ones",
       200,
       R"({"success":3,"remain":500,"success_daily":3,"remain_daily":0})",
       {V{kAccepted, ""}, V{kAccepted, ""}, V{kAccepted, ""}},
       false,
       true,
       false,
       0},
      {"daily type counting fewer than it was sent",
       200,
       R"({"success":3,"remain":500,"success_daily":2,"remain_daily":1})",
       {V{Outcome::Refused, "the reply counts 2 accepted of 3"},
        V{Outcome::Refused, "the reply counts 2 accepted of 3"},
        V{Outcome::Refused, "the reply counts 2 accepted of 3"}},
       false,
       false,
       false,
       1},
      {"daily type without its count",
       200,
       R"({"success":3,"remain_daily":2})",
       {V{Outcome::Failed, "unreadable reply", FailureReason::Http},
        V{Outcome::Failed, "unreadable reply", FailureReason::Http},
        V{Outcome::Failed, "unreadable reply", FailureReason::Http}},
       false,
       false,
       false,
       std::nullopt},
      {"over quota",
       400,
       R"({"error":400,"message":"over quota"})",
       {V{Outcome::QuotaExhausted, "HTTP 400: over quota"},
        V{Outcome::QuotaExhausted, "HTTP 400: over quota"},
        V{Outcome::QuotaExhausted, "HTTP 400: over quota"}},
       false,
       true,
       false,
       0},
      {"wrong token",
       401,
       R"({"error":401,"message":"token is not valid"})",
       {V{Outcome::Refused, "HTTP 401: token is not valid"},
        V{Outcome::Refused, "HTTP 401: token is not valid"},
        V{Outcome::Refused, "HTTP 401: token is not valid"}},
       false,
       false,
       true,
       std::nullopt},
      {"site error",
       400,
       R"({"error":400,"message":"site error"})",
       {V{Outcome::Refused, "HTTP 400: site error"}, V{Outcome::Refused, "HTTP 400: site error"},
        V{Outcome::Refused, "HTTP 400: site error"}},
       false,
       false,
       true,
       std::nullopt},
      {"empty content: this request only",
       400,
       R"({"error":400,"message":"empty content"})",
       {V{Outcome::Refused, "HTTP 400: empty content"},
        V{Outcome::Refused, "HTTP 400: empty content"},
        V{Outcome::Refused, "HTTP 400: empty content"}},
       false,
       false,
       false,
       std::nullopt},
      {"server error",
       503,
       "",
       {V{Outcome::Failed, "HTTP 503", FailureReason::Http},
        V{Outcome::Failed, "HTTP 503", FailureReason::Http},
        V{Outcome::Failed, "HTTP 503", FailureReason::Http}},
       true,
       false,
       false,
       std::nullopt},
      {"too many requests",
       429,
       R"({"error":429,"message":"slow down"})",
       {V{Outcome::Failed, "HTTP 429: slow down", FailureReason::Http},
        V{Outcome::Failed, "HTTP 429: slow down", FailureReason::Http},
        V{Outcome::Failed, "HTTP 429: slow down", FailureReason::Http}},
       true,
       false,
       false,
       std::nullopt},
  };
  // A remain of 0 sets quotaExhausted without stopping the run. For a 400, the message decides:
  // site error stops the run, over quota spends the quota, and empty content refuses only this
  // request. The 401 stops the run. 503 and 429 fail and are retried, while an unreadable 200
  // fails without retry.
  for (const auto& c : cases) {
    // Daily counts replace the ordinary ones once remain_daily is present. The case with
    // remain_daily but no success_daily is unreadable although success is 3, and remain 500 gives
    // way to remain_daily 0.
    const RequestVerdict v = JudgeReply(c.status, "", c.body, three);
    EXPECT_EQ(v.links, c.links) << c.name;
    EXPECT_EQ(v.retry, c.retry) << c.name;
    EXPECT_EQ(v.quotaExhausted, c.quota) << c.name;
    EXPECT_EQ(v.stopRun, c.stop) << c.name;
    EXPECT_EQ(v.remain, c.remain) << c.name;
  }
}

// type=daily must be its own query parameter with exactly that value. A longer value, another name
// ending in type, a fragment, or a path segment does not count.
TEST(ApiReplyTest, TheDailyTypeIsTheAddresssTypeParameter) {
  const struct {
    std::string api;
    bool daily;
  } cases[] = {
      {"http://data.zz.baidu.com/urls?site=a.com&token=t&type=daily", true},
      {"http://h/urls?type=daily&site=a.com", true},
      {"http://h/urls?site=a.com&token=t", false},
      {"http://h/urls?appid=1&token=t&type=realtime", false},
      {"http://h/urls?site=a.com&subtype=daily", false},
      {"http://h/urls?site=a.com&type=dailyx", false},
      {"http://h/urls?site=a.com#&type=daily", false},
      {"http://h/urls/type=daily", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDailyAddress(c.api), c.daily) << c.api;
}

// Status 0 means no reply: the link fails with reason Connect and is retried. The client's
// message, passed through Gbk, must come back equal to the UTF-8 literal.
TEST(ApiReplyTest, NoReplyIsRetriedWithTheClientsMessage) {
  const std::vector<std::string> one = {"http://a/1"};
  const RequestVerdict v = JudgeReply(0, Gbk("712 服务器未响应!"), "", one);
  EXPECT_TRUE(v.retry);
  ASSERT_EQ(v.links.size(), 1u);
  EXPECT_EQ(v.links[0].outcome, Outcome::Failed);
  EXPECT_EQ(v.links[0].message, "712 服务器未响应!");  // UTF-8 for output and history
  EXPECT_EQ(v.links[0].reason, FailureReason::Connect);
}

}  // namespace
}  // namespace quorvel::cli
