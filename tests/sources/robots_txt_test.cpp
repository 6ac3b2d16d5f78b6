#include "sources/robots_txt.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::cli {
namespace {

struct Case {
  std::string robots;
  std::string_view agent;
  std::string_view path;
  bool allowed;
};

void ExpectDecisions(std::span<const Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(RobotsTxt::Parse(c.robots).Allows(c.agent, c.path), c.allowed)
        << c.agent << " fetching \"" << c.path << "\" under\n"
        << (c.robots.size() > 400 ? c.robots.substr(0, 400) + "..." : c.robots);
  }
}

TEST(RobotsTxtTest, FollowsTheGroupsThatNameTheCrawlerElseThoseForAny) {
  const std::string groups =
      "User-agent: Googlebot\n"
      "Disallow: /g\n"
      "\n"
      "User-agent: bingbot\n"
      "User-agent: Baiduspider\n"
      "Disallow: /shared\n"
      "\n"
      "User-agent: *\n"
      "Disallow: /star\n"
      "\n"
      "User-agent: googlebot/2.1\n"
      "Allow: /g/open\n"
      "Disallow: /two\n";
  const Case cases[] = {
      // Both Googlebot groups, the second named with a version, read as one.
      {groups, "Googlebot", "/g", false},
      {groups, "Googlebot", "/g/open", true},
      {groups, "Googlebot", "/two", false},
      {groups, "GOOGLEBOT", "/g", false},
      // A crawler with groups of its own ignores those for any crawler.
      {groups, "Googlebot", "/star", true},
      // Consecutive user-agent lines share the rules after them.
      {groups, "bingbot", "/shared", false},
      {groups, "Baiduspider", "/shared", false},
      {groups, "bingbot", "/g", true},
      // Crawlers no group names take the "*" groups.
      {groups, "Yandex", "/star", false},
      {groups, "Yandex", "/g", true},
      {groups, "Googlebot-Image", "/star", false},
      {groups, "Googlebot-Image", "/g", true},
      {groups, "*", "/star", false},
      {groups, "*", "/shared", true},
      // Neither the crawler's group nor one for "*": nothing is forbidden.
      {"User-agent: Googlebot\nDisallow: /\n", "bingbot", "/", true},
      {"User-agent: Googlebot\nDisallow: /\n", "*", "/a", true},
      {"User-agent: Mozilla/5.0 (compatible; Googlebot/2.1)\nDisallow: /\n", "Googlebot", "/",
       true},
      {"", "Googlebot", "/", true},
  };
  ExpectDecisions(cases);
}

TEST(RobotsTxtTest, TellsWhereAGroupBeginsAndEnds) {
  const Case cases[] = {
      // A user-agent line after a rule begins a new group.
      {"User-agent: a\nDisallow: /x\nUser-agent: b\nDisallow: /y\n", "a", "/y", true},
      {"User-agent: a\nDisallow: /x\nUser-agent: b\nDisallow: /y\n", "b", "/x", true},
      {"User-agent: a\nDisallow: /x\nUser-agent: b\nDisallow: /y\n", "b", "/y", false},
      // An empty disallow forbids nothing but still ends the list of agents.
      {"User-agent: a\nDisallow:\nUser-agent: b\nDisallow: /\n", "a", "/x", true},
      {"User-agent: a\nDisallow:\nUser-agent: b\nDisallow: /\n", "b", "/x", false},
      {"User-agent: *\nDisallow: \t # nothing\n", "*", "/", true},
      // Blank lines, comments and unknown keys break no group.
      {"User-agent: a\n\n# b too\nUser-agent: b\n\nDisallow: /x\n", "a", "/x", false},
      {"User-agent: a\nCrawl-delay: 5\nUser-agent: b\nSitemap: https://e.com/s.xml\nDisallow: "
       "/x\nHost: e.com\nDisallow: /y\n",
       "a", "/y", false},
      {"User-agent: a\nCrawl-delay: 5\nUser-agent: b\nSitemap: https://e.com/s.xml\nDisallow: "
       "/x\nHost: e.com\nDisallow: /y\n",
       "b", "/x", false},
      // Rules before any user-agent line bind no crawler.
      {"Disallow: /early\nUser-agent: *\nDisallow: /late\n", "*", "/early", true},
      {"Disallow: /early\nUser-agent: *\nDisallow: /late\n", "*", "/late", false},
  };
  ExpectDecisions(cases);
}

TEST(RobotsTxtTest, TheRuleWithTheLongestPatternDecidesAllowWinningATie) {
  const std::string nested =
      "User-agent: *\n"
      "Disallow: /a/b/c\n"
      "Allow: /a/b\n"
      "Disallow: /a\n";
  const Case cases[] = {
      {nested, "*", "/a/x", false},
      {nested, "*", "/a/b", true},
      {nested, "*", "/a/b/x", true},
      {nested, "*", "/a/b/c/d", false},
      {nested, "*", "/b", true},  // no rule matches
      {"User-agent: *\nDisallow: /page\nAllow: /p\n", "*", "/page", false},
      {"User-agent: *\nDisallow: /page\nAllow: /p\n", "*", "/pa", true},
      // A tie, in either order.
      {"User-agent: *\nDisallow: /same\nAllow: /same\n", "*", "/same", true},
      {"User-agent: *\nAllow: /same\nDisallow: /same\n", "*", "/same", true},
      {"User-agent: *\nDisallow: /*.php\nAllow: /a.php\n", "*", "/a.php", true},
      {"User-agent: *\nDisallow: /*.php\nAllow: /a.php\n", "*", "/b.php", false},
      // The pattern's octets count, not those of the path it matched.
      {"User-agent: *\nDisallow: /p\nAllow: /*p\n", "*", "/p", true},
      // Counted escaped: "/ä" is "/%C3%A4", as long as the allow; "/äb" is one octet longer.
      {"User-agent: *\nAllow: /%C3%A4\nDisallow: /\xC3\xA4\n", "*", "/%C3%A4", true},
      {"User-agent: *\nAllow: /%C3%A4\nDisallow: /\xC3\xA4"
       "b\n",
       "*", "/%C3%A4b", false},
  };
  ExpectDecisions(cases);
}

TEST(RobotsTxtTest, MatchesWildcardsAndTheEndAnchor) {
  const std::string patterns =
      "User-agent: *\n"
      "Disallow: /*.gif$\n"
      "Disallow: /fish*\n"
      "Disallow: /*/secret/\n"
      "Disallow: /end$\n"
      "Disallow: /a$b\n"
      "Disallow: /*?sort=\n";
  // Twenty '*'s before a 'b' the path never has: a backtracking matcher tries every way to
  // place them and never ends.
  std::string manyStars = "User-agent: *\nDisallow: /";
  for (int i = 0; i < 20; ++i) manyStars += "*a";
  manyStars += "*b\n";
  const std::string manyAs = "/" + std::string(300, 'a');
  const std::string manyAsThenB = manyAs + "b";
  const Case cases[] = {
      {patterns, "*", "/img/x.gif", false},
      {patterns, "*", "/x.gif", false},
      {patterns, "*", "/img/x.gif?v=1", true},
      {patterns, "*", "/img/x.GIF", true},  // octets compare case-sensitively
      {patterns, "*", "/x.gifs", true},
      {patterns, "*", "/fish", false},
      {patterns, "*", "/fish.html", false},
      {patterns, "*", "/Fish", true},
      {patterns, "*", "/fis", true},
      {patterns, "*", "/a/b/secret/c", false},
      {patterns, "*", "//secret/", false},  // '*' matches nothing too
      {patterns, "*", "/secret/", true},
      {patterns, "*", "/end", false},
      {patterns, "*", "/end/", true},
      {patterns, "*", "/end?q=1", true},
      {patterns, "*", "/a$b", false},  // a '$' before the end is an octet
      {patterns, "*", "/a$bc", false},
      {patterns, "*", "/a", true},
      {patterns, "*", "/list?sort=asc", false},
      {patterns, "*", "/list?page=2", true},
      {manyStars, "*", manyAs, true},
      {manyStars, "*", manyAsThenB, false},
      // An empty path is "/".
      {"User-agent: *\nDisallow: /$\n", "*", "", false},
      {"User-agent: *\nDisallow: /$\n", "*", "/", false},
      {"User-agent: *\nDisallow: /$\n", "*", "/a", true},
  };
  ExpectDecisions(cases);
}

TEST(RobotsTxtTest, ComparesPercentEncodedOctets) {
  const std::string encoded =
      "User-agent: *\n"
      "Disallow: /a%2Fb\n"
      "Disallow: /c/d\n"
      "Disallow: /%7Euser\n"
      "Disallow: /caf%c3%a9\n"
      "Disallow: /\xE3\x83\x84\n"
      "Disallow: /baz\n"
      "Disallow: /two words\n"
      "Disallow: /100%\n";
  const Case cases[] = {
      // An escaped '/' is no separator: "%2F" and "/" differ, in either direction.
      {encoded, "*", "/a%2Fb", false},
      {encoded, "*", "/a%2fb", false},
      {encoded, "*", "/a/b", true},
      {encoded, "*", "/c/d", false},
      {encoded, "*", "/c%2Fd", true},
      // Escaped unreserved characters are the characters themselves.
      {encoded, "*", "/~user", false},
      {encoded, "*", "/%7euser", false},
      {encoded, "*", "/%62%61%7A", false},
      {encoded, "*", "/ba%7a", false},
      // Hex digits in either case; a rule's raw UTF-8 is its escapes.
      {encoded, "*", "/caf%C3%A9", false},
      {encoded, "*", "/caf%C3%A8", true},
      {encoded, "*", "/%E3%83%84", false},
      {encoded, "*", "/%e3%83%84", false},
      {encoded, "*", "/\xE3\x83\x84", false},
      {encoded, "*", "/two%20words", false},
      {encoded, "*", "/100%25", false},
  };
  ExpectDecisions(cases);
}

TEST(RobotsTxtTest, ReadsLinesCommentsAndLineEnds) {
  const std::string commented =
      "User-agent: * # every crawler\n"
      "Disallow: /x # not /x\n"
      "# Disallow: /y\n"
      "Disallow: /z#w\n";
  const std::string crlf = "User-agent: a\r\nDisallow: /x\r\n\r\nUser-agent: b\r\nDisallow: /y\r\n";
  const std::string cr = "User-agent: a\rDisallow: /x\r\rUser-agent: b\rDisallow: /y";
  const std::string loose = "  USER-AGENT\t :\tBingbot  \n  disALLOW :  /x  \n";
  const Case cases[] = {
      {commented, "*", "/x", false},
      {commented, "*", "/y", true},
      {commented, "*", "/zz", false},
      {"\xEF\xBB\xBFUser-agent: *\nDisallow: /\n", "*", "/x", false},
      {crlf, "a", "/x", false},
      {crlf, "a", "/y", true},
      {crlf, "b", "/y", false},
      {cr, "a", "/x", false},
      {cr, "a", "/y", true},
      {cr, "b", "/y", false},
      {loose, "bingbot", "/x", false},
      {loose, "bingbot", "/y", true},
      // A line without a colon is no rule.
      {"User-agent: *\nDisallow /x\nDisallow: /y\n", "*", "/x", true},
      {"User-agent: *\nDisallow /x\nDisallow: /y\n", "*", "/y", false},
  };
  ExpectDecisions(cases);
}

TEST(RobotsTxtTest, AlwaysAllowsRobotsTxtItself) {
  const std::string closed = "User-agent: *\nDisallow: /\nDisallow: /robots.txt$\n";
  const Case cases[] = {
      {closed, "*", "/robots.txt", true},   {closed, "Googlebot", "/robots.txt", true},
      {closed, "*", "/robots%2Etxt", true}, {closed, "*", "/robots.txt?x=1", false},
      {closed, "*", "/robots.txtx", false}, {closed, "*", "/Robots.txt", false},
  };
  ExpectDecisions(cases);
}

// `text` followed by comment lines up to `size` octets in all.
std::string PaddedTo(std::string text, std::size_t size) {
  while (size - text.size() > 100) text += "#" + std::string(98, 'x') + "\n";
  const std::size_t rest = size - text.size();
  if (rest >= 2) text += "#" + std::string(rest - 2, 'x') + "\n";
  if (rest == 1) text += "\n";
  return text;
}

TEST(RobotsTxtTest, ReadsOnlyTheFirst500KiB) {
  constexpr std::size_t kLimit = std::size_t{500} * 1024;
  const std::string head = "User-agent: *\nDisallow: /early\n";
  // The rule's line ends on the last octet read.
  const std::string endsAtLimit =
      PaddedTo(head, kLimit - std::string_view("Disallow: /late").size()) +
      "Disallow: /late\nDisallow: /after\n";
  const std::string pastLimit = PaddedTo(head, kLimit) + "Disallow: /late\n";
  // Cut after "Disallow: /pri", which would forbid "/print" too.
  const std::string acrossLimit =
      PaddedTo(head, kLimit - std::string_view("Disallow: /pri").size()) + "Disallow: /private\n";
  const Case cases[] = {
      {endsAtLimit, "*", "/early", false},  {endsAtLimit, "*", "/late", false},
      {endsAtLimit, "*", "/after", true},   {pastLimit, "*", "/early", false},
      {pastLimit, "*", "/late", true},      {acrossLimit, "*", "/print", true},
      {acrossLimit, "*", "/private", true},
  };
  ASSERT_EQ(endsAtLimit.substr(kLimit - 5, 6), "/late\n");
  ASSERT_EQ(pastLimit.substr(kLimit - 1, 2), "\nD");
  ASSERT_EQ(acrossLimit.substr(kLimit - 4, 8), "/private");
  ExpectDecisions(cases);
}

TEST(RobotsTxtTest, AllowAllAndDisallowAllBindEveryCrawler) {
  const RobotsTxt allowAll = RobotsTxt::AllowAll();
  const RobotsTxt disallowAll = RobotsTxt::DisallowAll();
  for (const std::string_view agent : {"*", "Googlebot", "bingbot", "Baiduspider"}) {
    for (const std::string_view path : {"", "/", "/a?b=c", "/%E3%83%84"}) {
      EXPECT_TRUE(allowAll.Allows(agent, path)) << agent << ' ' << path;
      EXPECT_FALSE(disallowAll.Allows(agent, path)) << agent << ' ' << path;
    }
    EXPECT_TRUE(allowAll.Allows(agent, "/robots.txt")) << agent;
    EXPECT_TRUE(disallowAll.Allows(agent, "/robots.txt")) << agent;
  }
}

}  // namespace
}  // namespace quorvel::cli
