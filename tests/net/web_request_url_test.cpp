/*
 * Checks the URL helpers that the request code builds on. CrackRequestUrl splits an http or https
 * URL into a secure flag, host, port and the object name for the request line, or gives no value.
 * RequestTarget escapes that name for the wire. AbsoluteUrl rebuilds a full URL from cracked parts
 * and a path.
 */
#include "net/web_request_url.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace quorvel {
namespace {

TEST(CrackRequestUrl, Table) {
  const struct {
    std::string url;
    bool secure;
    std::string host;
    int port;
    std::string objectName;
  } cases[] = {
      {"http://Example.com", false, "Example.com", 80, "/"},
      {"HTTPS://h:8443/a", true, "h", 8443, "/a"},
      {"https://h", true, "h", 443, "/"},
      {"http://h/a/b?x=1#f", false, "h", 80, "/a/b?x=1#f"},
      {"http://h?x=1", false, "h", 80, "/"},  // an empty path drops the query
      {"http://h#f", false, "h", 80, "/"},
      {"http://h/?x=1", false, "h", 80, "/?x=1"},
      {"http://u:p@h:81/x", false, "h", 81, "/x"},
      {"http://h:/x", false, "h", 80, "/x"},
      {"http://[::1]:8080/", false, "[::1]", 8080, "/"},
      {"http://h/a/../b", false, "h", 80, "/a/../b"},
  };
  // Rows show the scheme matched regardless of case, default ports 80 and 443, an empty port taken
  // as the default, user info dropped, and brackets kept on an IPv6 host. A missing path gives /
  // even when a query or fragment follows.
  for (const auto& c : cases) {
    const auto url = CrackRequestUrl(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(url->secure, c.secure) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->objectName, c.objectName) << c.url;
  }
}

TEST(CrackRequestUrl, RejectsWhatIsNoHttpUrl) {
  // Rejected: no scheme, other schemes, one slash after the colon, no host, a port of 99999 and a
  // port with a letter.
  for (const char* url : {"", "example/page", "ftp://h/x", "http:/h", "http://", "http:///x",
                          "http://h:99999/", "http://h:8o/", "mailto:a@b"}) {
    EXPECT_FALSE(CrackRequestUrl(url).has_value()) << url;
  }
}

TEST(RequestTarget, EscapesOnlyWhatCannotStandInARequestLine) {
  EXPECT_EQ(RequestTarget("/a/b?x=1&y=%41#f"), "/a/b?x=1&y=%41#f");
  EXPECT_EQ(RequestTarget("/a b\t"), "/a%20b%09");
  // Text given in GBK is escaped as the UTF-8 bytes of the same characters.
  EXPECT_EQ(RequestTarget(Gbk("/中?q=文")), "/%E4%B8%AD?q=%E6%96%87");
}

TEST(AbsoluteUrl, NamesThePortOnlyWhenItIsNotTheSchemes) {
  EXPECT_EQ(AbsoluteUrl({false, "h", 80, "/"}, "/a"), "http://h/a");
  EXPECT_EQ(AbsoluteUrl({false, "h", 8080, "/"}, "/a"), "http://h:8080/a");
  EXPECT_EQ(AbsoluteUrl({true, "h", 443, "/"}, "/a"), "https://h/a");
  // The port is left out only when it equals the scheme's default, so https on 80 keeps ":80".
  EXPECT_EQ(AbsoluteUrl({true, "h", 80, "/"}, "/a"), "https://h:80/a");
}

}  // namespace
}  // namespace quorvel
