// IndexNow's pieces that need no server: the key rule, the host a link is grouped under, the
// request body, the reading of Retry-After, and how replies are judged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engines/engine_address.h"
#include "engines/indexnow/indexnow_key.h"
#include "engines/indexnow/indexnow_protocol.h"
#include "engines/retry_after.h"

namespace quorvel::cli {
namespace {

using std::chrono::seconds;

// A key passes only with 8 to 128 characters, each an ASCII letter, digit or hyphen. Seven and 129
// characters fail at the two ends. A space, underscore or dot fails, and so do the empty key and a
// key of non-ASCII letters, whatever its length.
TEST(IndexNowTest, KeysFollowIndexNowsRule) {
  const struct {
    std::string key;
    bool valid;
  } cases[] = {
      {"abcd1234", true},      {std::string(128, 'A'), true},  {"a-b-c-d-", true},
      {"abc1234", false},      {std::string(129, 'a'), false}, {"abcd 1234", false},
      {"abcd_1234", false},    {"abcd.1234", false},           {"", false},
      {"ключключключ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsIndexNowKey(c.key), c.valid) << c.key;
}

// NewIndexNowKey may give no key, so both draws are asserted before use. A fresh key is 32
// lowercase hex digits, passes the rule above and differs between two draws, and its file name is
// the key plus .txt.
TEST(IndexNowTest, NewKeysAre32HexDigitsAndDiffer) {
  const std::optional<std::string> a = NewIndexNowKey();
  const std::optional<std::string> b = NewIndexNowKey();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos) << *a;
  EXPECT_TRUE(IsIndexNowKey(*a));
  EXPECT_NE(*a, *b);
  EXPECT_EQ(IndexNowKeyFileName(*a), *a + ".txt");
}

// LinkHost keeps only the lower-cased host of an http or https link, with the scheme in any case.
// It drops user info, port, path, query and fragment, and an IPv6 host keeps its brackets. Any
// other scheme, a missing scheme, an empty host, a host with a space, or an empty link gives the
// empty string.
TEST(IndexNowTest, LinksAreGroupedUnderTheirHost) {
  const struct {
    std::string link;
    std::string host;
  } cases[] = {
      {"http://www.example.com/a", "www.example.com"},
      {"HTTPS://WWW.Example.COM", "www.example.com"},
      {"https://user:pw@www.example.com:8443/a?b#c", "www.example.com"},
      {"http://www.example.com?x=1", "www.example.com"},
      {"http://[::1]:8080/a", "[::1]"},
      // UTF-8, where a CP936 reading would take "W" for the trail byte of a pair.
      {"http://中W.Example.com/", "中w.example.com"},
      {"ftp://www.example.com/a", ""},
      {"www.example.com/a", ""},
      {"http:///a", ""},
      {"http://bad host/a", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkHost(c.link), c.host) << c.link;
}

// IndexNowBody lists each link's shown form, not its sent bytes, and adds keyLocation only when a
// location is given. Both sides are parsed to JSON, so member order and spacing do not matter,
// while the non-ASCII path must come through as written.
TEST(IndexNowTest, TheBodyNamesHostKeyAndLinks) {
  const std::vector<Link> links = {{.sent = "x", .shown = "http://www.example.com/甲"},
                                   {.sent = "y", .shown = "http://www.example.com/b"}};
  for (const std::string location : {"", "https://www.example.com/k/key.txt"}) {
    const nlohmann::json body =
        nlohmann::json::parse(IndexNowBody("www.example.com", "abcd1234", location, links));
    nlohmann::json expected = {
        {"host", "www.example.com"},
        {"key", "abcd1234"},
        {"urlList", {"http://www.example.com/甲", "http://www.example.com/b"}}};
    if (!location.empty()) expected["keyLocation"] = location;
    EXPECT_EQ(body, expected) << location;
  }
}

// RetryAfter finds the header by its whole name in any case, trims spaces and tabs, and needs no
// closing CRLF. A date is counted from the given now: one a minute after kNow gives 60 s, and one
// before it gives 0. An oversized number is capped at 2^40 seconds. A negative or fractional
// number, an impossible date, text, an empty value or a longer header name gives nothing.
TEST(IndexNowTest, RetryAfterReadsSecondsAndDates) {
  constexpr std::int64_t kNow = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  const struct {
    std::string headers;
    std::optional<seconds> wait;
  } cases[] = {
      {"HTTP/1.1 429 Too Many\r\nRetry-After: 120\r\n", seconds(120)},
      {"HTTP/1.1 429 Too Many\r\nretry-after:7", seconds(7)},
      {"HTTP/1.1 503 Busy\r\nX: 1\r\nRETRY-AFTER: \t0 \r\n", seconds(0)},
      {"HTTP/1.1 429 x\r\nRetry-After: Sun, 06 Nov 1994 08:50:37 GMT\r\n", seconds(60)},
      {"HTTP/1.1 429 x\r\nRetry-After: Sun, 06 Nov 1994 08:00:00 GMT\r\n", seconds(0)},
      {"HTTP/1.1 429 x\r\nRetry-After: 99999999999999999999999\r\n",
       seconds(std::int64_t{1} << 40)},
      {"HTTP/1.1 429 x\r\nRetry-After: -5\r\n", std::nullopt},
      {"HTTP/1.1 429 x\r\nRetry-After: 1.5\r\n", std::nullopt},
      {"HTTP/1.1 429 x\r\nRetry-After: Sun, 31 Feb 1994 08:50:37 GMT\r\n", std::nullopt},
      {"HTTP/1.1 429 x\r\nRetry-After: soon\r\n", std::nullopt},
      {"HTTP/1.1 429 x\r\nRetry-After:\r\n", std::nullopt},
      {"HTTP/1.1 429 x\r\nX-Retry-After: 5\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RetryAfter(c.headers, kNow), c.wait) << c.headers;
}

// Each case has two links and the same JSON message, so both links must share one verdict. The 4xx
// and 5xx messages end with the server's message in parentheses. 200 and 202 accept; 400, 403, 422
// and the undocumented 404 refuse without retry; 429 and 503 fail and are retried; 204 and 301
// fail as unexpected. None spends a quota or stops the run.
TEST(IndexNowTest, EachStatusHasItsOutcome) {
  const struct {
    int status;
    Outcome outcome;
    bool retry;
    std::string message;
    FailureReason reason;  // Http: a status IndexNow does not document, or one that failed
  } cases[] = {
      {200, Outcome::Accepted, false, "", FailureReason::None},
      {202, Outcome::Accepted, false, "received; the key is yet to be checked",
       FailureReason::None},
      {400, Outcome::Refused, false, "HTTP 400: bad request (the list is empty)",
       FailureReason::None},
      {403, Outcome::Refused, false, "HTTP 403: the key is not valid (the list is empty)",
       FailureReason::None},
      {422, Outcome::Refused, false,
       "HTTP 422: the links do not match the host or the key (the list is empty)",
       FailureReason::None},
      {429, Outcome::Failed, true, "HTTP 429: too many requests (the list is empty)",
       FailureReason::Http},
      {503, Outcome::Failed, true, "HTTP 503 (the list is empty)", FailureReason::Http},
      {404, Outcome::Refused, false, "HTTP 404 (the list is empty)", FailureReason::Http},
      {204, Outcome::Failed, false, "unexpected HTTP 204", FailureReason::Http},
      {301, Outcome::Failed, false, "unexpected HTTP 301", FailureReason::Http},
  };
  for (const auto& c : cases) {
    const RequestVerdict v =
        JudgeIndexNowReply(c.status, "", R"({"message": "the list is empty"})", 2);
    EXPECT_EQ(v.links, std::vector<LinkVerdict>(
                           2, {.outcome = c.outcome, .message = c.message, .reason = c.reason}))
        << c.status;
    EXPECT_EQ(v.retry, c.retry) << c.status;
    EXPECT_FALSE(v.quotaExhausted || v.stopRun) << c.status;
  }
  // Status 0 comes with transport text and no body, and its lone link fails and is retried.
  const RequestVerdict none = JudgeIndexNowReply(0, "712 x", "", 1);
  EXPECT_TRUE(none.retry);
  EXPECT_EQ(none.links.front().outcome, Outcome::Failed);
}

// The key file sits at the root of the link's host over https, with the host lower-cased and user
// info dropped. An http link's port is dropped since the address switches to https, an https link
// keeps its port, and another scheme gives no address.
TEST(IndexNowTest, KeyFileAddressAndWhatAKeyFileSays) {
  const struct {
    std::string link;
    std::string url;
  } addresses[] = {
      {"http://WWW.Example.com/a", "https://www.example.com/k1234567.txt"},
      {"http://www.example.com:8080/a", "https://www.example.com/k1234567.txt"},
      {"https://blog.example.com:8443/a?b", "https://blog.example.com:8443/k1234567.txt"},
      {"https://user:pw@h.example.com/a", "https://h.example.com/k1234567.txt"},
      {"https://[::1]:8443/a", "https://[::1]:8443/k1234567.txt"},
      {"ftp://h.example.com/a", ""},
  };
  for (const auto& a : addresses) {
    EXPECT_EQ(IndexNowKeyFileUrl(a.link, "k1234567"), a.url) << a.link;
  }
  // KeyFileProblem compares only the first line, after dropping a UTF-8 byte order mark, a
  // trailing CR and trailing spaces, and takes 200 and 204 alike. A leading space or another
  // letter case is a mismatch, control bytes are quoted as question marks, and another status is
  // reported by number.
  const struct {
    int status;
    std::string body;
    std::string problem;
  } files[] = {
      {200, "k1234567", ""},
      {204, "k1234567\r\nanything", ""},
      {200, "\xEF\xBB\xBFk1234567 \n", ""},
      {200, " k1234567", "holds \" k1234567\" instead of the key"},
      {200, "K1234567", "holds \"K1234567\" instead of the key"},
      {301, "k1234567", "answered HTTP 301"},
      {200, "\n", "holds no key (its first line is empty)"},
      {200, std::string("k\0\x7f", 3), "holds \"k??\" instead of the key"},
  };
  for (const auto& f : files) {
    EXPECT_EQ(KeyFileProblem(f.status, f.body, "k1234567"), f.problem) << f.body;
  }
}

}  // namespace
}  // namespace quorvel::cli
