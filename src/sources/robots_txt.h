#pragma once
// A site's robots.txt as RFC 9309 reads it: groups of user-agent lines and their allow and
// disallow rules; the crawler follows the groups that name its product token, else those for
// "*", else nothing binds it. The most specific matching rule decides, allow winning a tie.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

// A site's robots.txt, read as RFC 9309 reads it.
class RobotsTxt {
 public:
  // The rules of a robots.txt body (raw bytes; only its first 500 KiB are read, as the RFC allows).
  static RobotsTxt Parse(std::string_view body);
  static RobotsTxt AllowAll();     // a 4xx robots.txt, or none
  static RobotsTxt DisallowAll();  // a 5xx or unreachable one
  // Whether the crawler whose product token is `userAgent` ("Baiduspider", "Googlebot",
  // "bingbot", or "*" for any crawler) may fetch `pathAndQuery`: the URL's path and query as
  // sent on the wire (percent-encoded, starting with "/"; empty counts as "/").
  bool Allows(std::string_view userAgent, std::string_view pathAndQuery) const;

 private:
  struct Rule {
    bool allow = false;
    std::string pattern;     // its escapes normalized; '*' matches any run of octets
    bool anchored = false;   // the pattern ended in '$': it matches to the path's end
    std::size_t octets = 0;  // the normalized pattern's length, '$' included: how specific it is
  };
  struct Group {
    std::vector<std::string> tokens;  // product tokens, lower case
    bool anyCrawler = false;          // a "User-agent: *" line
    std::vector<Rule> rules;
  };

  std::vector<Group> groups_;
};

}  // namespace quorvel::cli
