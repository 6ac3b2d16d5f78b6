#include "net/web_request_headers.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

const std::string kUa =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
const std::string kAccept = "Accept: text/html, application/xhtml+xml, */*";
const std::string kEncoding = "Accept-Encoding: gbk, GB2312";
const std::string kLanguage = "Accept-Language: zh-cn";
const std::string kForm = "Content-Type: application/x-www-form-urlencoded";
const std::string kCache = "Cache-Control: no-cache";
const std::string kDefaults =
    kUa + "\r\n" + kAccept + "\r\n" + kEncoding + "\r\n" + kLanguage + "\r\n" + kCache;

TEST(MethodVerb, Table) {
  const struct {
    HttpMethod method;
    std::string_view verb;
  } cases[] = {{HttpMethod::Get, "GET"},         {HttpMethod::Post, "POST"},
               {HttpMethod::Head, "HEAD"},       {HttpMethod::Put, "PUT"},
               {HttpMethod::Options, "OPTIONS"}, {HttpMethod::Delete, "DELETE"},
               {HttpMethod::Trace, "TRACE"},     {HttpMethod::Connect, "CONNECT"}};
  for (const auto& c : cases) EXPECT_EQ(HttpVerb(c.method), c.verb) << c.verb;
}

TEST(MethodVerb, TheVerbsKeepTheirNumbers) {
  const std::string_view verbs[] = {"GET",     "POST",   "HEAD",  "PUT",
                                    "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  for (int number = 0; number < 8; ++number) {
    EXPECT_EQ(HttpVerb(static_cast<HttpMethod>(number)), verbs[number]) << number;
  }
  // A value cast from a number outside the table goes as GET.
  for (const int number : {8, 99, -1, 1000}) {
    EXPECT_EQ(HttpVerb(static_cast<HttpMethod>(number)), "GET") << number;
  }
}

TEST(BuildHeaderBlock, Table) {
  const struct {
    std::string headers;
    HttpMethod method;
    std::string cookies;
    bool addDefaults, normalize;
    std::string expected;
  } cases[] = {
      // The five default lines in table order, none after the last.
      {"", HttpMethod::Get, "", true, true, kDefaults},
      {"", HttpMethod::Post, "", true, true,
       kUa + "\r\n" + kAccept + "\r\n" + kEncoding + "\r\n" + kLanguage + "\r\n" + kForm + "\r\n" +
           kCache},
      {"", HttpMethod::Put, "", true, true, kDefaults},  // Content-Type only for POST
      {"content-type:text/plain", HttpMethod::Post, "", true, true,
       "Content-Type:text/plain\r\n" + kDefaults},
      // The search ignores case but needs the blank after the colon.
      {"accept: text/plain", HttpMethod::Get, "", true, true,
       "Accept: text/plain\r\n" + kUa + "\r\n" + kEncoding + "\r\n" + kLanguage + "\r\n" + kCache},
      {"Accept:text/plain", HttpMethod::Get, "", true, true, "Accept:text/plain\r\n" + kDefaults},
      // The key counts anywhere in the caller's lines, not only at a line's start, and on any
      // line of several.
      {"X-Note: my user-agent: none", HttpMethod::Get, "", true, true,
       "X-Note: my user-agent: none\r\n" + kAccept + "\r\n" + kEncoding + "\r\n" + kLanguage +
           "\r\n" + kCache},
      {"X-A: 1\r\nCACHE-CONTROL: max-age=0\r\nx-b: 2", HttpMethod::Post, "", true, true,
       "X-A: 1\r\nCACHE-CONTROL: max-age=0\r\nX-B: 2\r\n" + kUa + "\r\n" + kAccept + "\r\n" +
           kEncoding + "\r\n" + kLanguage + "\r\n" + kForm},
      // A key whose first letter is the trail byte of a double-byte character is not there.
      {"X-A: \x81"
       "Accept: x",
       HttpMethod::Get, "", true, true,
       "X-A: \x81"
       "Accept: x\r\n" +
           kDefaults},
      {"X-A: \x81 Accept: x", HttpMethod::Get, "", true, true,
       "X-A: \x81 Accept: x\r\n" + kUa + "\r\n" + kEncoding + "\r\n" + kLanguage + "\r\n" + kCache},
      // Keep-alive removal.
      {"Connection: keep-alive", HttpMethod::Get, "", true, true, kDefaults},
      {"connection: keep-alive", HttpMethod::Get, "", true, true, kDefaults},
      {"Connection: close", HttpMethod::Get, "", true, true, "Connection: close\r\n" + kDefaults},
      {"Connection: Keep-Alive", HttpMethod::Get, "", true, true,
       "Connection: Keep-Alive\r\n" + kDefaults},
      {"Connection: keep-alive", HttpMethod::Get, "", false, true,
       "Connection: keep-alive"},  // last line
      // The cookie line.
      {"", HttpMethod::Get, "a=1; b=2", true, true, kDefaults + "\r\nCookie: a=1; b=2\r\n"},
      {"", HttpMethod::Get, "Cookie: a=1", true, true, kDefaults + "\r\nCookie: a=1\r\n"},
      {"Cookie: x=1", HttpMethod::Get, "a=1", true, true, "Cookie: x=1\r\n" + kDefaults},
      {"x-c: 1\r\ncookie: x=1", HttpMethod::Get, "a=1", true, true,
       "X-C: 1\r\nCookie: x=1\r\n" + kDefaults},
      {"x-c: 1", HttpMethod::Get, "cookie: a=1", false, false, "x-c: 1\r\n\r\ncookie: a=1\r\n"},
      // Without defaults and normalising: the headers, CR LF, then the cookie line.
      {"x-a: 1", HttpMethod::Get, "", false, false, "x-a: 1\r\n"},
      {"x-a: 1", HttpMethod::Get, "c=1", false, false, "x-a: 1\r\n\r\nCookie: c=1\r\n"},
      {"", HttpMethod::Get, "", false, false, ""},
      {"x-a: 1\r\nbad", HttpMethod::Get, "", false, true, "X-A: 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildHeaderBlock(c.headers, c.method, c.cookies, c.addDefaults, c.normalize),
              c.expected)
        << c.headers << " / " << c.cookies;
  }
}

TEST(TransportHeaderLines, SplitsSkipsEmptyLinesAndKeepsEmptyValues) {
  const auto lines = TransportHeaderLines("A: 1\r\n\r\nX-Empty:\r\nX-Blank:  \r\nB:2\r\n");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<Text>{"A: 1", "X-Empty;", "X-Blank;", "B:2"}));
  EXPECT_EQ(TransportHeaderLines(""), std::vector<Text>{});
}

TEST(TransportHeaderLines, RejectsWhatIsNoHeaderLine) {
  for (const char* block : {"no colon", ": 1", " A: 1", "A: 1\nB: 2", "A: 1\rB: 2"}) {
    EXPECT_FALSE(TransportHeaderLines(block).has_value()) << block;
  }
}

TEST(HasHeaderLine, MatchesWholeNamesIgnoringCase) {
  EXPECT_TRUE(HasHeaderLine({"X: 1", "accept:a"}, "Accept"));
  EXPECT_TRUE(HasHeaderLine({"Accept;"}, "Accept"));
  EXPECT_FALSE(HasHeaderLine({"Accept-Encoding: a", "X-Accept: b", "Accept"}, "Accept"));
  EXPECT_FALSE(HasHeaderLine({}, "Accept"));
}

}  // namespace
}  // namespace quorvel
