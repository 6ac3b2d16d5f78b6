// Shenma's link push without the network: the body of a request, and what each reply means for
// its links and for the run.
#include <gtest/gtest.h>

#include "engines/shenma/shenma_protocol.h"
#include "text/encoding.h"

namespace quorvel::cli {
namespace {

using V = LinkVerdict;

// ShenmaBody joins each link's shown UTF-8 form with a newline between links and none after the
// last, so a single link is just that link.
TEST(ShenmaTest, TheBodyIsTheLinksOnePerLine) {
  const std::vector<Link> links = {{.sent = Gbk("http://a/甲"), .shown = "http://a/甲"},
                                   {.sent = "http://a/2", .shown = "http://a/2"}};
  // The UTF-8 forms: the window's CP936 bytes are Baidu's alone.
  EXPECT_EQ(ShenmaBody(links), "http://a/甲\nhttp://a/2");
  EXPECT_EQ(ShenmaBody(std::span(links).first(1)), "http://a/甲");
  // Every link has its line, an empty one too.
  const std::vector<Link> empty = {{}, {.shown = "http://a/2"}};
  EXPECT_EQ(ShenmaBody(empty), "\nhttp://a/2");
}

// ParseShenmaReply reads returnCode only as a whole number inside an object. Empty text, an array,
// broken JSON, null, a string, a fraction or a value past the integer range all leave it empty,
// and an errorMsg that is not a string reads as empty.
TEST(ShenmaTest, ParsesTheReplyAndToleratesJunk) {
  const ShenmaReply reply = ParseShenmaReply(R"({"returnCode":400,"errorMsg":"urls 格式错误"})");
  EXPECT_TRUE(reply.isObject);
  EXPECT_EQ(reply.returnCode, 400);
  EXPECT_EQ(reply.errorMsg, "urls 格式错误");
  for (const char* junk : {"", "[200]", "{", "null", R"({"returnCode":"200"})",
                           R"({"returnCode":200.5})", R"({"returnCode":18446744073709551615})"}) {
    EXPECT_FALSE(ParseShenmaReply(junk).returnCode.has_value()) << junk;
  }
  EXPECT_EQ(ParseShenmaReply(R"({"returnCode":201,"errorMsg":7})").errorMsg, "");
}

// A message quotes the HTTP status, then returnCode and errorMsg when the body gives them. Code
// 201 refuses the key and stops the run, and 202 marks the quota spent with 0 remaining. Code 400
// refuses, 500 fails and is retried, and an undocumented code fails without retry. The HTTP status
// wins: a 4xx refuses even with code 200, and 429 is retried even with code 202, with no quota
// marked.
TEST(ShenmaTest, EachReturnCodeHasItsVerdict) {
  const struct {
    std::string name;
    int status;
    std::string body;
    V link;
    bool retry, quota, stop, keyRefused;
  } cases[] = {
      {"taken", 200, R"({"returnCode":200,"errorMsg":""})", V{Outcome::Accepted, ""}, false, false,
       false, false},
      {"token not valid", 200, R"({"returnCode":201,"errorMsg":"token校验失败"})",
       V{Outcome::Refused, "the token is not valid (HTTP 200, returnCode 201: token校验失败)"},
       false, false, true, true},
      {"quota spent", 200, R"({"returnCode":202,"errorMsg":"超出当日配额"})",
       V{Outcome::QuotaExhausted,
         "the day's quota is used up (HTTP 200, returnCode 202: 超出当日配额)"},
       false, true, false, false},
      {"refused", 200, R"({"returnCode":400,"errorMsg":"urls格式错误"})",
       V{Outcome::Refused, "HTTP 200, returnCode 400: urls格式错误"}, false, false, false, false},
      {"server error", 200, R"({"returnCode":500,"errorMsg":"busy"})",
       V{Outcome::Failed, "HTTP 200, returnCode 500: busy", FailureReason::Http}, true, false,
       false, false},
      {"a code it does not document", 200, R"({"returnCode":203})",
       V{Outcome::Failed, "HTTP 200, returnCode 203", FailureReason::Http}, false, false, false,
       false},
      {"taken, but under a 4xx", 404, R"({"returnCode":200})",
       V{Outcome::Refused, "HTTP 404, returnCode 200", FailureReason::Http}, false, false, false,
       false},
      {"a 4xx without JSON", 403, "<html>forbidden</html>",
       V{Outcome::Refused, "HTTP 403", FailureReason::Http}, false, false, false, false},
      {"an unreadable 200", 200, "<html>busy</html>",
       V{Outcome::Failed, "unreadable reply", FailureReason::Http}, false, false, false, false},
      {"a 5xx", 502, "", V{Outcome::Failed, "HTTP 502", FailureReason::Http}, true, false, false,
       false},
      {"too many requests", 429, R"({"returnCode":202})",
       V{Outcome::Failed, "HTTP 429, returnCode 202", FailureReason::Http}, true, false, false,
       false},
  };
  for (const auto& c : cases) {
    // Two links are sent each time, so both must carry the same verdict.
    const RequestVerdict v = JudgeShenmaReply(c.status, "", c.body, 2);
    EXPECT_EQ(v.links, (std::vector<V>{c.link, c.link})) << c.name;
    EXPECT_EQ(v.retry, c.retry) << c.name;
    EXPECT_EQ(v.quotaExhausted, c.quota) << c.name;
    EXPECT_EQ(v.remain, c.quota ? std::optional<std::int64_t>(0) : std::nullopt) << c.name;
    EXPECT_EQ(v.stopRun, c.stop) << c.name;
    EXPECT_EQ(v.keyRefused, c.keyRefused) << c.name;
  }
}

// With status 0 and a transport report, the failed link takes its reason from the report's fault,
// here a timeout. Its message names the host, and the request is retried.
TEST(ShenmaTest, NoReplyIsRetriedWithTheTransportsReason) {
  const RequestVerdict v = JudgeShenmaReply(
      0, Gbk("712 服务器未响应!"), "", 1,
      {.report = {.fault = NetFault::Timeout, .detail = "5 s"}, .host = "data.example"});
  EXPECT_TRUE(v.retry);
  ASSERT_EQ(v.links.size(), 1u);
  EXPECT_EQ(v.links[0].outcome, Outcome::Failed);
  EXPECT_EQ(v.links[0].reason, FailureReason::Timeout);
  EXPECT_NE(v.links[0].message.find("data.example"), std::string::npos) << v.links[0].message;
}

}  // namespace
}  // namespace quorvel::cli
