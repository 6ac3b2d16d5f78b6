#include "text/normal_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvel {
namespace {

TEST(NormalLink, MapsAnIriAsBrowsersDo) {
  const struct {
    std::string link;
    std::optional<std::string> normal;
  } cases[] = {
      // Paths, queries and fragments: what is not ASCII becomes percent-encoded UTF-8.
      {"https://example.com/标签/新闻",
       "https://example.com/%E6%A0%87%E7%AD%BE/%E6%96%B0%E9%97%BB"},
      {"https://example.com/s?q=新闻&page=2", "https://example.com/s?q=%E6%96%B0%E9%97%BB&page=2"},
      {"https://example.com/a#标签", "https://example.com/a#%E6%A0%87%E7%AD%BE"},
      {"https://example.com/a b\t", "https://example.com/a%20b%09"},
      // Existing escapes stay as written (letter case included), mixed with raw characters.
      {"https://example.com/%e6%a0%87签?x=%41", "https://example.com/%e6%a0%87%E7%AD%BE?x=%41"},
      {"https://example.com/100%", "https://example.com/100%"},
      // Nothing else is rewritten: dots, case of the path, empty path, a trailing "?".
      {"https://example.com/A/../B?", "https://example.com/A/../B?"},
      {"http://example.com", "http://example.com"},
      // Scheme and host lower-cased; the host through UTS #46, non-transitional.
      {"HTTPS://Example.COM/Path", "https://example.com/Path"},
      {"https://中文.com/", "https://xn--fiq228c.com/"},
      {"https://中文.COM/", "https://xn--fiq228c.com/"},
      {"https://MÜNCHEN.de/", "https://xn--mnchen-3ya.de/"},
      {"https://faß.de/", "https://xn--fa-hia.de/"},
      {"https://ｅｘａｍｐｌｅ．ｃｏｍ/", "https://example.com/"},
      {"https://例子。测试/", "https://xn--fsqu00a.xn--0zwm56d/"},
      {"https://xn--fiq228c.com/", "https://xn--fiq228c.com/"},
      {"https://XN--FIQ228C.com/", "https://xn--fiq228c.com/"},
      {"https://%E4%B8%AD%E6%96%87.com/", "https://xn--fiq228c.com/"},
      {"https://ex_ample.com./", "https://ex_ample.com./"},
      // Ports as written; IPv6 literals lower-cased.
      {"http://中文.com:8080/页", "http://xn--fiq228c.com:8080/%E9%A1%B5"},
      {"http://example.com:/", "http://example.com:/"},
      {"http://[2001:DB8::1]:80/", "http://[2001:db8::1]:80/"},
      {"http://127.0.0.1:65535/", "http://127.0.0.1:65535/"},
      {"http://example.com:65536/", std::nullopt},
      {"http://example.com:8o/", std::nullopt},
      {"http://[2001:db8::g]/", std::nullopt},
      // Only what RFC 3986 calls an IPv6 address stands between brackets.
      {"http://[::1]/", "http://[::1]/"},
      {"http://[::FFFF:192.0.2.1]/", "http://[::ffff:192.0.2.1]/"},
      {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
      {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
      {"http://[1::2::3]/", std::nullopt},
      {"http://[.]/", std::nullopt},
      {"http://[]/", std::nullopt},
      {"http://[::1.2.3]/", std::nullopt},
      {"http://[::256.0.0.1]/", std::nullopt},
      {"http://[fe80::1%25eth0]/", std::nullopt},
      {"http://[v1.x]/", std::nullopt},
      // User information never goes out: it may be a password.
      {"https://user:secret@example.com/", std::nullopt},
      {"https://@example.com/", std::nullopt},
      {"https://user@例子.com/", std::nullopt},
      // Hosts no name can be: empty, refused by UTS #46, or holding what no host name holds.
      {"https:///path", std::nullopt},
      {"https://", std::nullopt},
      {"https://exa mple.com/", std::nullopt},
      {"https://a\x01.com/", std::nullopt},
      {"https://a<b.com/", std::nullopt},
      {"https://a\\b.com/", std::nullopt},
      {"https://example.com%2Fevil/", std::nullopt},
      {"https://%zz.com/", std::nullopt},
      {"https://xn--a.com/", std::nullopt},
      {"https://a\xE2\x80\x8D"
       "b.com/",
       std::nullopt},  // ZERO WIDTH JOINER out of context
      {"https://\xEF\xBF\xBD.com/", std::nullopt},
      {"https://ａ／ｂ.com/", std::nullopt},  // a full-width solidus maps to "/"
      // Not an http(s) address, or not UTF-8.
      {"ftp://example.com/", std::nullopt},
      {"example.com/page", std::nullopt},
      {"http:/example.com/", std::nullopt},
      {" https://example.com/", std::nullopt},
      {"https://example.com/\xB1\xEA", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> normal = NormalLink(c.link);
    EXPECT_EQ(normal, c.normal) << c.link;
    if (normal) {
      EXPECT_EQ(NormalLink(*normal), normal) << c.link;
    }
  }
}

}  // namespace
}  // namespace quorvel
