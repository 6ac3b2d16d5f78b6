/*
 * Runs RegexObject on CP936 subjects and checks what each read returns afterwards: matches and
 * groups numbered from 1, byte positions in the subject, Replace output, and the Stopped flag. A
 * failed or matchless Run leaves the same empty reads as an object that never ran. An empty read
 * also sets the position to -2. Each Run replaces the previous results, while copies and moves
 * keep their own. A run cut short by the match limit, the time budget or a stop token still
 * returns true and keeps the matches it found before stopping.
 */
#include "regex/regex_object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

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

// The position is preset to 7 so the check proves the read overwrote it with -2 and did not leave
// it unchanged.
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
  // Before any Run, Replace has no subject to return, so it gives an empty string.
  EXPECT_EQ(re.Replace("x"), "");
}

TEST(RegexObject, NoMatchIsSuccessWithZeroMatches) {
  RegexObject re;
  EXPECT_TRUE(re.Run("(z+)", "abc"));
  ExpectEmptyReads(re);
  // A successful run with no match returns the subject unchanged.
  EXPECT_EQ(re.Replace("y"), "abc");
}

TEST(RegexObject, RejectedPatternGivesFalseAndEmptyReads) {
  RegexObject re;
  // A first successful run gives results that the failed run must then clear.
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
  // Only 1 through MatchCount are valid. Zero, negative and past-the-end indices read as empty.
  for (const int bad : {0, -1, 4}) {
    EXPECT_EQ(re.MatchText(bad), "") << bad;
    EXPECT_EQ(re.SubMatchText(bad, 1), "") << bad;
  }
  // Group 0 is not the whole match here, and a group past SubMatchCount is also empty.
  EXPECT_EQ(re.SubMatchText(1, 0), "");
  EXPECT_EQ(re.SubMatchText(1, 2), "");
}

TEST(RegexObject, GroupThatTookNoPartIsEmpty) {
  RegexObject re;
  ASSERT_TRUE(re.Run("(a)|(b)", "a"));
  EXPECT_EQ(re.SubMatchCount(), 2);
  int position = 0;
  EXPECT_EQ(re.SubMatchText(1, 2, &position), "");
  // A group that took no part reads like an out-of-range one: empty text and position -2.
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
  // With global off only the first match is kept, and because case is still ignored it is the
  // upper-case "AB".
  ASSERT_TRUE(re.Run("ab", "AB ab", {.global = false}));
  EXPECT_EQ(Render(re), "[AB]");
}

TEST(RegexObject, QuoteMarkerStandsForADoubleQuoteOnlyWhenAsked) {
  const Text pattern = Gbk("href=#引号(.*?)#引号");
  const Text subject = Gbk("<a href=\"/x.html\">#引号y#引号");
  RegexObject re;
  // With quoteEscape set, the marker in the pattern becomes a double quote before compiling, and
  // GetPattern reports the replaced pattern.
  ASSERT_TRUE(re.Run(pattern, subject, {.quoteEscape = true}));
  EXPECT_EQ(re.SubMatchText(1, 1), "/x.html");
  EXPECT_EQ(re.GetPattern(), "href=\"(.*?)\"");
  // Without the option the marker is literal text, and the subject has no marker after "href=", so
  // nothing matches.
  ASSERT_TRUE(re.Run(pattern, subject));
  EXPECT_EQ(re.MatchCount(), 0);
  // The same literal marker does occur in the subject, so this pattern matches it around "y".
  ASSERT_TRUE(re.Run(Gbk("#引号(.)#引号"), subject));
  EXPECT_EQ(re.SubMatchText(1, 1), "y");
  EXPECT_EQ(re.GetPattern(), Gbk("#引号(.)#引号"));
}

TEST(RegexObject, PositionIsTheByteOffsetAfterDoubleByteCharacters) {
  RegexObject re;
  ASSERT_TRUE(re.Run("<a>(.*?)</a>", Gbk("中文<a>标题</a>x<a>b</a>")));
  int position = 0;
  // The match position counts bytes, not characters. "中文" takes 4 bytes, so the first "<a>" starts
  // at 4.
  EXPECT_EQ(re.MatchText(1, &position), Gbk("<a>标题</a>"));
  EXPECT_EQ(position, 4);  // the engine's index is 2
  EXPECT_EQ(re.SubMatchText(1, 1, &position), Gbk("标题"));
  // The group starts after "<a>": 4 + 3 = 7.
  EXPECT_EQ(position, 7);
  EXPECT_EQ(re.SubMatchText(2, 1, &position), "b");
  EXPECT_EQ(position, 19);
  EXPECT_EQ(re.MatchText(2, &position), "<a>b</a>");
  // 4 ("中文") + 3 ("<a>") + 4 ("标题") + 4 ("</a>") + 1 ("x") = 16, and the second group starts 3
  // bytes later, at 19.
  EXPECT_EQ(position, 16);
}

TEST(RegexObject, PositionIsWhereTheMatchItselfStarts) {
  // The text before the match, double-byte characters as two bytes each; an earlier copy of the
  // same text (in any letter case) never stands in for the match.
  const struct {
    const char* pattern;  // UTF-8 here, CP936 when run
    const char* subject;
    int match;
    int group;  // 0: MatchText
    const char* text;
    int position;
    // Left at {}, the case uses the defaults, so "ab" also matches "AB".
    RunOptions options = {};
  } cases[] = {
      {"a", "中文abc", 1, 0, "a", 4},
      {"ab", "中中ab AB", 2, 0, "AB", 7},
      {"AB", "中中ab AB", 1, 0, "AB", 7, {.caseSensitive = true}},
      {"中", "中文中", 2, 0, "中", 4},
      {"x(a)", "aaxa", 1, 1, "a", 3},
      {"x(a)", "中a中xa", 1, 1, "a", 6},
      {"(b)c", "b中bc", 1, 1, "b", 3},
      {"b(文)", "文文b文", 1, 1, "文", 5},
      {"(中)(中)", "中中", 1, 2, "中", 2},
      {"a(?=.(b))", "中acb", 1, 1, "b", 4},  // a group after the match
      {"\\d", "１2中3", 2, 0, "3", 5},       // full-width digits are two bytes
      {"x*", "中b", 2, 0, "", 2},            // an empty match has its place too
      {"(x*)b", "中b", 1, 1, "", 2},         // and so has an empty group that took part
      {"(a)|(b)", "中b", 1, 1, "", -2},      // a group that took no part has none
      {"b", "中€b", 1, 0, "b", 3},           // the euro sign is one byte
  };
  for (const auto& c : cases) {
    RegexObject re;
    ASSERT_TRUE(re.Run(Gbk(c.pattern), Gbk(c.subject), c.options)) << c.pattern;
    // Preset to 99, so a read that never writes the position fails the check.
    int position = 99;
    // A group of 0 means the whole match is read.
    const Text text = c.group == 0 ? re.MatchText(c.match, &position)
                                   : re.SubMatchText(c.match, c.group, &position);
    EXPECT_EQ(text, Gbk(c.text)) << c.pattern << " in " << c.subject;
    EXPECT_EQ(position, c.position) << c.pattern << " in " << c.subject;
  }
}

TEST(RegexObject, PositionsOfEveryMatchOfALongPage) {
  // Positions far into the subject, after mixed one- and two-byte characters.
  Text page;
  std::vector<int> expected;
  // Every third entry adds two double-byte characters (4 bytes) and the others add one byte. So
  // i=0 records 4, the page then grows to 12, and i=1 records 13.
  for (int i = 0; i < 3000; ++i) {
    page += Gbk(i % 3 == 0 ? "标题" : "t");
    expected.push_back(static_cast<int>(page.size()));
    page += "<b>" + std::to_string(i) + "</b>";
  }
  RegexObject re;
  ASSERT_TRUE(re.Run("<b>(\\d+)</b>", page));
  ASSERT_EQ(re.MatchCount(), 3000);
  for (int i = 1; i <= 3000; ++i) {
    int position = -1;
    int groupPosition = -1;
    const Text text = re.MatchText(i, &position);
    re.SubMatchText(i, 1, &groupPosition);
    ASSERT_EQ(position, expected[static_cast<std::size_t>(i - 1)]) << i;
    // The recorded position must point at the match text itself inside the page.
    ASSERT_EQ(page.substr(static_cast<std::size_t>(position), text.size()), text) << i;
    // The group starts right after the 3-byte "<b>".
    ASSERT_EQ(groupPosition, position + 3) << i;
  }
}

TEST(RegexObject, SecondRunForgetsTheFirstAndCopiesKeepTheirs) {
  RegexObject re;
  ASSERT_TRUE(re.Run("(\\d)", "1 2 3"));
  // The copy is taken before the second Run.
  const RegexObject copy(re);
  ASSERT_TRUE(re.Run("([a-z])", "x"));
  EXPECT_EQ(Render(re), "[x](x)");
  EXPECT_EQ(Render(copy), "[1](1)[2](2)[3](3)");
  EXPECT_EQ(copy.GetPattern(), "(\\d)");
  // The moved-to object keeps the results.
  RegexObject moved(std::move(re));
  EXPECT_EQ(Render(moved), "[x](x)");
  RegexObject assigned;
  assigned = copy;
  EXPECT_EQ(assigned.SubMatchText(3, 1), "3");
}

TEST(RegexObject, TextsComeBackAsCp936) {
  RegexObject re;
  ASSERT_TRUE(re.Run(Gbk("标(.)"), Gbk("新标题，旧标签")));
  // Both the matches and the groups come back as CP936 bytes, so the expectation is encoded the
  // same way.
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
  // Without "charset=" nothing matches, so the group reads as empty.
  EXPECT_EQ(re.SubMatchText(1, 1), "");
}

TEST(RegexObject, CrlfPageLineRuleKeepsTheCarriageReturn) {
  RegexObject re;
  ASSERT_TRUE(re.Run("^<li>(.*)$", Gbk("<ul>\r\n<li>一\r\n<li>two\r\n</ul>")));
  // The dot takes CR but not LF, so ".*" ends before LF and the captured text keeps the CR.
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
  // The replacement is CP936 as well, and "$1" puts back the double-byte "题".
  EXPECT_EQ(re.Replace(Gbk("<$1>")), Gbk("新<题>"));
}

TEST(RegexObject, CatastrophicBacktrackingStopsTheRunAndKeepsEarlierMatches) {
  // Each of these explodes on its first attempt at the run of 'a' and meets the match limit.
  const std::string as(100000, 'a');
  for (const char* pattern : {"x|(a+)+$", "x|(\\w+\\s?)+$", "x|(a|a)+$"}) {
    RegexObject re;
    // Run still returns true, so callers must check Stopped to know the list is partial.
    EXPECT_TRUE(re.Run(pattern, "x x " + as + "!")) << pattern;
    EXPECT_TRUE(re.Stopped()) << pattern;
    ASSERT_EQ(re.MatchCount(), 2) << pattern;
    EXPECT_EQ(Render(re), "[x]()[x]()") << pattern;
    int position = 0;
    re.MatchText(2, &position);
    // The second "x" is found after "x " and starts at byte 2.
    EXPECT_EQ(position, 2) << pattern;
  }
}

TEST(RegexObject, TheTimeBudgetStopsTheRunAndKeepsEarlierMatches) {
  // Every attempt on these short lines stays under the match limit, but together they take far
  // longer than the budget (seconds, see the pathological benchmark).
  std::string subject = "x1 x2 ";
  while (subject.size() < (1u << 20)) subject += std::string(30, 'a') + "!\r\n";
  RegexObject re;
  // A 50 ms budget against about 1 MiB of short lines. Only the two matches before the first line
  // of "a" survive.
  ASSERT_TRUE(re.Run("x\\d|(a|aa)+$", subject, {.timeBudget = std::chrono::milliseconds(50)}));
  EXPECT_TRUE(re.Stopped());
  ASSERT_EQ(re.MatchCount(), 2);
  EXPECT_EQ(Render(re), "[x1]()[x2]()");
}

TEST(RegexObject, AStopRequestStopsTheRun) {
  std::stop_source source;
  source.request_stop();
  RegexObject re;
  // An already stopped token stops the run before any match, and Run still returns true.
  ASSERT_TRUE(re.Run("(a)", "aaa", {.stop = source.get_token()}));
  EXPECT_TRUE(re.Stopped());
  EXPECT_EQ(re.MatchCount(), 0);
  // A fresh token never reports a stop, so all three "a" are found.
  ASSERT_TRUE(re.Run("(a)", "aaa", {.stop = std::stop_source().get_token()}));
  EXPECT_FALSE(re.Stopped());
  EXPECT_EQ(re.MatchCount(), 3);
}

TEST(RegexObject, StoppedOnlyAfterAStoppedRun) {
  RegexObject re;
  EXPECT_FALSE(re.Stopped());
  ASSERT_TRUE(re.Run("x|(a+)+$", std::string(100000, 'a') + "!"));
  ASSERT_TRUE(re.Stopped());
  const RegexObject copy(re);
  ASSERT_TRUE(re.Run("(a)", "aa"));
  EXPECT_FALSE(re.Stopped());
  EXPECT_TRUE(copy.Stopped());
  // Every Run resets the flag, including a Run that rejects its pattern. The copy keeps its own
  // flag.
  ASSERT_FALSE(re.Run("(a", "aa"));
  EXPECT_FALSE(re.Stopped());
}

TEST(RegexObject, TheDefaultBudgetGrowsWithThePage) {
  using std::chrono::milliseconds;
  // The expected values fit two seconds per started MiB of page, with a floor of ten seconds: 5
  // MiB + 1 byte counts as 6 MiB, which gives 12 s.
  EXPECT_EQ(DefaultTimeBudget(0), milliseconds(10'000));
  EXPECT_EQ(DefaultTimeBudget(5u << 20), milliseconds(10'000));
  EXPECT_EQ(DefaultTimeBudget((5u << 20) + 1), milliseconds(12'000));
  EXPECT_EQ(DefaultTimeBudget(50u << 20), milliseconds(100'000));
}

}  // namespace
}  // namespace quorvel
