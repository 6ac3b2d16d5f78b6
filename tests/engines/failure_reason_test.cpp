// Failure reasons: the codes output and the history keep, and the reason each transport fault
// gives a request that got no reply.
#include "engines/failure_reason.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engines/verdict.h"
#include "text/encoding.h"

namespace quorvel::cli {
namespace {

TEST(FailureReasonTest, CodesAreTheOnesOutputAndHistoryKeep) {
  const struct {
    FailureReason reason;
    std::string_view code;
  } cases[] = {
      {FailureReason::None, ""},
      {FailureReason::Dns, "dns"},
      {FailureReason::Connect, "connect"},
      {FailureReason::Timeout, "timeout"},
      {FailureReason::Certificate, "certificate"},
      {FailureReason::Tls, "tls"},
      {FailureReason::Reset, "reset"},
      {FailureReason::Redirected, "redirected"},
      {FailureReason::Http, "http"},
      {FailureReason::TooLarge, "too_large"},
      {FailureReason::Proxy, "proxy"},
  };
  std::set<std::string_view> seen;
  for (const auto& c : cases) {
    EXPECT_EQ(FailureReasonCode(c.reason), c.code) << c.code;
    EXPECT_TRUE(seen.insert(FailureReasonCode(c.reason)).second) << c.code;
  }
}

TEST(FailureReasonTest, NoReplyTakesTheTransportsFault) {
  const struct {
    NetFault fault;
    FailureReason reason;
    std::string message;
  } cases[] = {
      {NetFault::Dns, FailureReason::Dns, "host not found: api.example.com: why"},
      {NetFault::Connect, FailureReason::Connect,
       "could not connect to api.example.com (refused or unreachable): why"},
      {NetFault::Timeout, FailureReason::Timeout, "api.example.com did not answer in time: why"},
      {NetFault::Certificate, FailureReason::Certificate,
       "the certificate of api.example.com is not trusted (unknown issuer, expired or another "
       "name): why"},
      {NetFault::Tls, FailureReason::Tls, "the secure connection to api.example.com failed: why"},
      {NetFault::Reset, FailureReason::Reset, "the connection to api.example.com was dropped: why"},
      {NetFault::TooLarge, FailureReason::TooLarge,
       "the reply of api.example.com was larger than 1 MiB and cut; what was kept is no reply"},
      {NetFault::Proxy, FailureReason::Proxy,
       "the proxy did not carry the request to api.example.com: why"},
  };
  for (const auto& c : cases) {
    const RequestVerdict v = NoReplyVerdict(
        Gbk("711 发送请求失败!"),
        {.report = {.fault = c.fault, .detail = "why"}, .host = "api.example.com"}, 2);
    EXPECT_EQ(v.links,
              std::vector<LinkVerdict>(
                  2, {.outcome = Outcome::Failed, .message = c.message, .reason = c.reason}))
        << c.message;
    EXPECT_TRUE(v.retry) << c.message;
    EXPECT_FALSE(v.stopRun) << c.message;
  }
}

TEST(FailureReasonTest, NoReplyWithoutAKnownFaultIsAFailedConnectionInTheClientsWords) {
  const RequestVerdict v = NoReplyVerdict(Gbk("712 服务器未响应!"), {.host = "h"}, 1);
  ASSERT_EQ(v.links.size(), 1u);
  EXPECT_EQ(v.links[0].reason, FailureReason::Connect);
  EXPECT_EQ(v.links[0].message, "712 服务器未响应!");
  EXPECT_TRUE(v.retry);
}

TEST(FailureReasonTest, ARedirectedSubmissionIsRefusedAndStopsTheRun) {
  const RequestVerdict v = NoReplyVerdict(
      Gbk("712 服务器未响应!"),
      {.report = {.fault = NetFault::Redirected, .detail = "301 to https://elsewhere/"},
       .host = "h"},
      1);
  ASSERT_EQ(v.links.size(), 1u);
  EXPECT_EQ(v.links[0].reason, FailureReason::Redirected);
  EXPECT_EQ(v.links[0].outcome, Outcome::Refused);
  EXPECT_EQ(v.links[0].message,
            "h redirected the submission (301 to https://elsewhere/); it was not followed, and no "
            "reply was believed");
  EXPECT_FALSE(v.retry);
  EXPECT_TRUE(v.stopRun);
}

TEST(FailureReasonTest, AnUnreadableReplysReason) {
  EXPECT_EQ(UnreadableReason({.report = {.bodyCut = true}}), FailureReason::TooLarge);
  EXPECT_EQ(UnreadableReason({.report = {.fault = NetFault::Reset}}), FailureReason::Reset);
  EXPECT_EQ(UnreadableReason({}), FailureReason::Http);
  EXPECT_EQ(UnreadableWords({.report = {.fault = NetFault::Reset, .detail = "gone"}, .host = "h"}),
            "the connection to h was dropped: gone");
  EXPECT_EQ(UnreadableWords({.host = "h"}), "unreadable reply from h");
}

}  // namespace
}  // namespace quorvel::cli
