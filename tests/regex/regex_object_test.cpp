#include "regex/regex_object.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace quorvel {
namespace {

// Every match as [text] followed by its groups as (text).
std::string Render(const RegexObject& re) {
  std::string out;
  for (int i = 1; i <= re.MatchCount(); ++i) {
    out += "[" + re.MatchText(i) + "]";
    for (int g = 1; g <= re.SubMatchCount(); ++g) out += "(" + re.SubMatchText(i, g) + ")";
  }
  return out;
}

void ExpectEmptyReads(const RegexObject& re) {
  int position = 7;
  EXPECT_EQ(re.MatchCount(), 0);
  EXPECT_EQ(re.SubMatchCount(), 0);
  EXPECT_EQ(re.MatchText(1, &position), "");
  EXPECT_EQ(position, -2);
  position = 7;
  EXPECT_EQ(re.SubMatchText(1, 1, &position), "");
  EXPECT_EQ(position, -2);
}

TEST(RegexObject, ReadsBeforeAnyRunAreEmpty) {
  const RegexObject re;
  ExpectEmptyReads(re);
  EXPECT_EQ(re.GetPattern(), "");
  EXPECT_EQ(re.Replace("x"), "");
}

TEST(RegexObject, NoMatchIsSuccessWithZeroMatches) {
  RegexObject re;
  EXPECT_TRUE(re.Run("(z+)", "abc"));
  ExpectEmptyReads(re);
  EXPECT_EQ(re.Replace("y"), "abc");
}

TEST(RegexObject, RejectedPatternGivesFalseAndEmptyReads) {
  RegexObject re;
  ASSERT_TRUE(re.Run("(b)", "abc"));
  EXPECT_FALSE(re.Run("a(b", "a(b"));
  ExpectEmptyReads(re);
  EXPECT_EQ(re.Replace("x"), "");
  EXPECT_EQ(re.GetPattern(), "a(b");  // the engine keeps the pattern it was given
  EXPECT_FALSE(re.Run("", "abc"));    // an empty rule collects nothing
  ExpectEmptyReads(re);
}

TEST(RegexObject, ThreeMatchesWithOneGroup) {
  RegexObject re;
  ASSERT_TRUE(re.Run("<i>(\\d+)</i>", "<i>1</i> <i>22</i> <i>333</i>"));
  EXPECT_EQ(re.MatchCount(), 3);
  EXPECT_EQ(re.SubMatchCount(), 1);
  EXPECT_EQ(re.SubMatchText(2, 1), "22");
  EXPECT_EQ(re.MatchText(3), "<i>333</i>");
  for (const int bad : {0, -1, 4}) {
    EXPECT_EQ(re.MatchText(bad), "") << bad;
    EXPECT_EQ(re.SubMatchText(bad, 1), "") << bad;
  }
  EXPECT_EQ(re.SubMatchText(1, 0), "");
  EXPECT_EQ(re.SubMatchText(1, 2), "");
}

TEST(RegexObject, GroupThatTookNoPartIsEmpty) {
  RegexObject re;
  ASSERT_TRUE(re.Run("(a)|(b)", "a"));
  EXPECT_EQ(re.SubMatchCount(), 2);
  int position = 0;
  EXPECT_EQ(re.SubMatchText(1, 2, &position), "");
  EXPECT_EQ(position, -2);
  EXPECT_EQ(re.SubMatchText(1, 1), "a");
}

TEST(RegexObject, DefaultsIgnoreCaseMultilineGlobal) {
  RegexObject re;
  ASSERT_TRUE(re.Run("^ab$", "AB\nab\naB"));
  EXPECT_EQ(Render(re), "[AB][ab][aB]");
  ASSERT_TRUE(
      re.Run("^ab$", "AB\nab\naB", {.caseSensitive = true, .multiline = false, .global = false}));
  EXPECT_EQ(re.MatchCount(), 0);
  ASSERT_TRUE(re.Run("ab", "AB ab", {.caseSensitive = true}));
  EXPECT_EQ(Render(re), "[ab]");
  ASSERT_TRUE(re.Run("ab", "AB ab", {.global = false}));
  EXPECT_EQ(Render(re), "[AB]");
}

TEST(RegexObject, QuoteMarkerStandsForADoubleQuoteOnlyWhenAsked) {
  const Text pattern = Gbk("href=#引号(.*?)#引号");
  const Text subject = Gbk("<a href=\"/x.html\">#引号y#引号");
  RegexObject re;
  ASSERT_TRUE(re.Run(pattern, subject, {.quoteEscape = true}));
  EXPECT_EQ(re.SubMatchText(1, 1), "/x.html");
  EXPECT_EQ(re.GetPattern(), "href=\"(.*?)\"");
  ASSERT_TRUE(re.Run(pattern, subject));
  EXPECT_EQ(re.MatchCount(), 0);
  ASSERT_TRUE(re.Run(Gbk("#引号(.)#引号"), subject));
  EXPECT_EQ(re.SubMatchText(1, 1), "y");
  EXPECT_EQ(re.GetPattern(), Gbk("#引号(.)#引号"));
}

TEST(RegexObject, PositionIsTheByteOffsetAfterDoubleByteCharacters) {
  RegexObject re;
  ASSERT_TRUE(re.Run("<a>(.*?)</a>", Gbk("中文<a>标题</a>x<a>b</a>")));
  int position = 0;
  EXPECT_EQ(re.MatchText(1, &position), Gbk("<a>标题</a>"));
  EXPECT_EQ(position, 4);  // the engine's index is 2
  EXPECT_EQ(re.SubMatchText(1, 1, &position), Gbk("标题"));
  EXPECT_EQ(position, 7);
  EXPECT_EQ(re.SubMatchText(2, 1, &position), "b");
  EXPECT_EQ(position, 19);
  EXPECT_EQ(re.MatchText(2, &position), "<a>b</a>");
  EXPECT_EQ(position, 16);
}

TEST(RegexObject, PositionSearchIgnoresCaseWhenTheRunDid) {
  // Match 2 is "AB" at index 5; the byte search from offset 4 meets "ab" first when case is
  // ignored, and "AB" itself when it is not.
  const Text subject = Gbk("中中ab AB");
  RegexObject re;
  int position = 0;
  ASSERT_TRUE(re.Run("ab", subject));
  EXPECT_EQ(re.MatchText(2, &position), "AB");
  EXPECT_EQ(position, 4);
  ASSERT_TRUE(re.Run("AB", subject, {.caseSensitive = true}));
  EXPECT_EQ(re.MatchText(1, &position), "AB");
  EXPECT_EQ(position, 7);
}

TEST(RegexObject, SecondRunForgetsTheFirstAndCopiesKeepTheirs) {
  RegexObject re;
  ASSERT_TRUE(re.Run("(\\d)", "1 2 3"));
  const RegexObject copy(re);
  ASSERT_TRUE(re.Run("([a-z])", "x"));
  EXPECT_EQ(Render(re), "[x](x)");
  EXPECT_EQ(Render(copy), "[1](1)[2](2)[3](3)");
  EXPECT_EQ(copy.GetPattern(), "(\\d)");
  RegexObject moved(std::move(re));
  EXPECT_EQ(Render(moved), "[x](x)");
  RegexObject assigned;
  assigned = copy;
  EXPECT_EQ(assigned.SubMatchText(3, 1), "3");
}

TEST(RegexObject, TextsComeBackAsCp936) {
  RegexObject re;
  ASSERT_TRUE(re.Run(Gbk("标(.)"), Gbk("新标题，旧标签")));
  EXPECT_EQ(Render(re), Gbk("[标题](题)[标签](签)"));
}

TEST(RegexObject, CharsetPatternFindsTheDeclaredCharset) {
  const char* pattern = "<meta.+?charset=[^\\w]?([-\\w]+)";
  RegexObject re;
  ASSERT_TRUE(
      re.Run(pattern, "<head><meta http-equiv='Content-Type' content='text/html; charset=utf-8'>"));
  EXPECT_EQ(re.SubMatchText(1, 1), "utf-8");
  ASSERT_TRUE(re.Run(pattern, "<meta charset='UTF-8'>\r\n<title>x</title>"));
  EXPECT_EQ(re.SubMatchText(1, 1), "UTF-8");
  ASSERT_TRUE(re.Run(pattern, "<meta name='keywords'>"));
  EXPECT_EQ(re.SubMatchText(1, 1), "");
}

TEST(RegexObject, CrlfPageLineRuleKeepsTheCarriageReturn) {
  RegexObject re;
  ASSERT_TRUE(re.Run("^<li>(.*)$", Gbk("<ul>\r\n<li>一\r\n<li>two\r\n</ul>")));
  EXPECT_EQ(Render(re), Gbk("[<li>一\r](一\r)[<li>two\r](two\r)"));
}

TEST(RegexObject, ReplaceUsesTheEngineSyntax) {
  const struct {
    const char* pattern;
    const char* subject;
    const char* replacement;
    RunOptions options;
    const char* expected;
  } cases[] = {
      {"(\\w+)@(\\w+)", "to me@host.", "$2 at $1", {}, "to host at me."},
      {"b", "abc", "[$&|$`|$'|$$]", {}, "a[b|a|c|$]c"},
      {"(a)", "a", "$10|$01|$0|$2|$|$x", {}, "a0|a|$0|$2|$|$x"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "$10$1", {}, "ja"},
      {"o", "foo boo", "0", {}, "f00 b00"},
      {"o", "foo boo", "0", {.global = false}, "f0o boo"},
      {"(x)?y", "y", "<$1>", {}, "<>"},
      {"^", "a\r\nb", "#", {}, "#a\r#\n#b"},
      {"$", "a\r\nb", "#", {}, "a#\r#\nb#"},
      {"x*", "abc", "-", {}, "-a-b-c-"},
  };
  for (const auto& c : cases) {
    RegexObject re;
    ASSERT_TRUE(re.Run(c.pattern, c.subject, c.options)) << c.pattern;
    EXPECT_EQ(re.Replace(c.replacement), c.expected) << c.pattern << " / " << c.replacement;
  }
  RegexObject re;
  ASSERT_TRUE(re.Run(Gbk("标(.)"), Gbk("新标题")));
  EXPECT_EQ(re.Replace(Gbk("<$1>")), Gbk("新<题>"));
}

TEST(RegexObject, CatastrophicBacktrackingIsARejectedPattern) {
  // Each of these explodes on the first attempt and runs into the match limit.
  const std::string as(100000, 'a');
  for (const char* pattern : {"(a+)+$", "(\\w+\\s?)+$", "(.*?)*[xy]"}) {
    RegexObject re;
    EXPECT_FALSE(re.Run(pattern, as + "!")) << pattern;
    ExpectEmptyReads(re);
  }
}

}  // namespace
}  // namespace quorvel
