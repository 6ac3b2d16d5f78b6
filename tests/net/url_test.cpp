#include "net/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(UrlHost, Table) {
  const struct {
    std::string url;
    bool keepPort;
    std::string expected;
  } cases[] = {
      {"HTTP://MyHost:8080/A/b?x=Y", false, "myhost"},
      {"HTTP://MyHost:8080/A/b?x=Y", true, "myhost:8080"},
      {"HTTPS://A.Example.COM:8443", true, "a.example.com:8443"},
      {"https://myhost", false, "myhost"},
      {"myhost/a", false, "myhost"},
      {"myhost:81/a", true, "myhost:81"},
      {"http://myhost/", false, "myhost"},
      {"http://myhost", true, "myhost"},
      {"http://myhost?x=1", false, "myhost?x=1"},  // a query right behind the host stays in it
      {"http://user:pw@myhost:8080/", false, "user"},
      {"http://user:pw@myhost:8080/", true, "user:pw@myhost:8080"},
      {"myhost/?next=http://other/", false, "myhost"},
      {"ftp://files/x", false, "ftp"},
      {"ftp://files/x", true, "ftp:"},
      {"httpsite/", false, "httpsite"},
      {"https:/h", false, "https"},
      {"http:///x", false, ""},
      {"https://", false, ""},
      {"", false, ""},
      {"", true, ""},
      {"http://\x81ZB/", false, "\x81Zb"},  // "\x81Z" is one character: its trail byte stays
      // Stray lead bytes (a foreign charset's) never hide the "/" or end of the host.
      {"http://ab\xB1", false, "ab\xB1"},
      {"http://h\xE4/p", false, "h\xE4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlHost(c.url, c.keepPort), c.expected) << c.url << " keepPort=" << c.keepPort;
  }
}

TEST(UrlPort, Table) {
  const struct {
    std::string url;
    int expected;
  } cases[] = {
      {"HTTP://MyHost:8080/A/b?x=Y", 8080},
      {"https://myhost", 443},
      {"HTTPS://myhost/", 443},
      {"https://myhost:8443/", 8443},
      {"myhost/a", 80},
      {"http://myhost:/", 0},            // empty port
      {"http://user:pw@myhost/", 0},     // digits after the last colon: none
      {"http://user:123@myhost/", 123},  // ... unless the password begins with them
      {"http://user:pw@myhost:81/", 81},
      {"http://myhost:8080x/", 8080},
      {"http://myhost:2147483647/", 2147483647},
      {"http://myhost:99999999999/", 0},  // beyond any integer: no port
      {"ftp://files/x", 0},
      {"httpsite/", 443},  // only the first five bytes are looked at
      {"http://https/", 80},
      {"", 80},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlPort(c.url), c.expected) << c.url;
}

TEST(UrlPath, Table) {
  const struct {
    std::string url;
    std::string expected;
  } cases[] = {
      {"HTTP://MyHost:8080/A/b?x=Y", "/A/b?x=Y"},
      {"https://myhost", "/"},
      {"myhost/a", "/a"},
      {"http://myhost/", "/"},
      {"http://myhost?x=1", "/"},
      {"myhost/?next=http://other/", "/?next=http://other/"},
      {"ftp://files/x", "//files/x"},
      {"Https://h/P#Frag", "/P#Frag"},
      {"http:///x", "/x"},
      {"", "/"},
      {"http://h\xE4/x", "/x"},
      {"http://h/b\xB1", "/b\xB1"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlPath(c.url), c.expected) << c.url;
}

TEST(UrlSchemes, HttpAndProxyAddresses) {
  const struct {
    std::string url;
    bool http;
    bool proxy;
  } cases[] = {
      {"http://h/", true, true},
      {"HTTPS://h", true, true},
      {"https://", true, false},
      {"http:/h", false, false},
      {"ftp://h/", false, false},
      {"h/x", false, false},
      {"", false, false},
      {"socks5://127.0.0.1:1080", false, true},
      {"SOCKS5H://proxy.lan:1080", false, true},
      {"socks4://h:1080", false, false},
      {"http://:8080", true, false},
      {"http://h ost:1", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsHttpUrl(c.url), c.http) << c.url;
    EXPECT_EQ(IsProxyUrl(c.url), c.proxy) << c.url;
  }
}

// What a run refuses before it sends: an address libcurl would refuse, or quote in its error
// words with everything it holds.
TEST(UrlSchemes, WellFormedAddressesAndProxies) {
  const struct {
    std::string url;
    bool wellFormedHttp;  // an engine's address
    bool proxy;           // --proxy
    bool environment;     // https_proxy and the like
  } cases[] = {
      {"https://data.zz.baidu.com/urls?site=a.com&token=T", true, true, true},
      {"http://alice:PASS@127.0.0.1:8080", true, true, true},
      {"http://alice:PASS@127.0.0.1:99999", false, false, false},
      {"https://h:0/", false, false, false},
      {"https://h:65535/", true, true, true},
      {"https://h:65536/", false, false, false},
      {"https://h:8x/", false, false, false},
      {"https://h:/", false, false, false},
      {"http://[::1]:8080/p", true, true, true},
      {"http://[::1]x/", false, false, false},
      {"https://a.com/urls?token=with space", false, false, false},
      {"https://a.com/\x01", false, false, false},
      {"https:///urls", false, false, false},
      {"ftp://alice:PASS@127.0.0.1:8", false, false, false},
      {"socks4://h:1080", false, false, true},
      {"socks5h://u:p@h:1080", false, true, true},
      {"proxy.lan:3128", false, false, true},
      {"alice:PASS@proxy.lan:99999", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWellFormedHttpUrl(c.url), c.wellFormedHttp) << c.url;
    EXPECT_EQ(IsProxyUrl(c.url), c.proxy) << c.url;
    EXPECT_EQ(IsEnvironmentProxy(c.url), c.environment) << c.url;
  }
}

TEST(ShownAddress, SecretsLeaveTheWords) {
  EXPECT_EQ(ShownProxy("http://alice:PASS@127.0.0.1:9/p?token=T#f"), "http://***@127.0.0.1:9/p");
  EXPECT_EQ(ShownProxy("https://h:1/p"), "https://h:1/p");
  // A "://" in the query is no scheme: the query goes all the same.
  EXPECT_EQ(ShownAddress("myhost/p?next=http://other/&token=T"), "myhost/p");
  const struct {
    std::string words;
    std::string expected;
  } cases[] = {
      {"Unsupported proxy syntax in 'http://alice:PASS@127.0.0.1:99999'",
       "Unsupported proxy syntax in 'http://***@127.0.0.1:99999'"},
      {"Unsupported proxy scheme for 'ftp://alice:PASS@127.0.0.1:8'",
       "Unsupported proxy scheme for 'ftp://***@127.0.0.1:8'"},
      {"301 to https://h/urls?site=a&token=SECRET and socks5h://u:p@x\"y",
       "301 to https://h/urls and socks5h://***@x\"y"},
      {"https://h/a?next=http://u:p@i/", "https://h/a"},
      {"Could not resolve host: api.example.com", "Could not resolve host: api.example.com"},
      {"://x?y", "://x"},
      {"myhost/?next=http://u:p@other/?t=1", "myhost/?next=http://***@other/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutSecrets(c.words), c.expected) << c.words;
}

}  // namespace
}  // namespace quorvel
