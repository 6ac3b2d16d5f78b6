// The script engine's dialect where PCRE2's defaults differ, checked through RegexObject.
#include "regex/pattern_translation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "regex/regex_object.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

constexpr const char* kRejected = "<rejected>";

// Every match as [text] followed by its groups as (text); kRejected when Run fails.
std::string Render(std::string_view pattern, std::string_view subject, RunOptions options) {
  // A fresh object per call, so nothing from an earlier case can leak into this one.
  RegexObject re;
  // A failed Run gives the sentinel text, which is compared without CP936 conversion.
  if (!re.Run(pattern, subject, options)) return kRejected;
  std::string out;
  // Matches and groups are numbered from 1. An empty match still prints "[]", so "a*" on "baa"
  // gives "[][aa][]": an empty match at 0, "aa" at 1, and an empty match at the end.
  for (int i = 1; i <= re.MatchCount(); ++i) {
    out += "[" + re.MatchText(i) + "]";
    // Every match prints all SubMatchCount groups, and a group that took no part prints "()" (the
    // back-reference cases give "[bc]()").
    for (int g = 1; g <= re.SubMatchCount(); ++g) out += "(" + re.SubMatchText(i, g) + ")";
  }
  return out;
}

// One row of a table test. Left at {}, the options keep the run's defaults (ignore case,
// multiline, global), and several rows depend on them, such as the back-reference and full-width
// case rows.
struct DialectCase {
  const char* what;
  const char* pattern;  // UTF-8 here, CP936 when run
  const char* subject;
  // Converted to CP936 like the pattern, except when it is kRejected.
  const char* expected;
  RunOptions options = {};
};

TEST(ScriptDialect, DiffersFromPcreDefaultsWhereTheEngineSaysSo) {
  // Only multiline is turned off. Case folding and global matching keep their defaults.
  const RunOptions single = {.multiline = false};
  const DialectCase cases[] = {
      {"dot matches CR", "a.b", "a\rb", "[a\rb]"},
      {"dot excludes LF", "a.b", "a\nb", ""},
      {"multiline ^ after CR", "^b", "a\rb", "[b]"},
      {"multiline $ before CR", "a$", "a\rb", "[a]"},
      {"multiline ^ between CR and LF", "^\\n", "a\r\nb", "[\n]"},
      {"multiline $ before a final LF", "a$", "a\n", "[a]"},
      {"multiline ^ after a final LF", "^", "a\n", "[][]"},
      {"$ without multiline: only the very end", "a$", "a\n", "", single},
      {"$ without multiline at the end", "a$", "b\na", "[a]", single},
      {"^ without multiline: only the start", "^b", "a\nb", "", single},
      {"\\s is not U+3000", "a\\sb", "a　b", ""},
      {"\\S takes U+3000", "a\\Sb", "a　b", "[a　b]"},
      {"\\s set", "a\\s+b", "a \f\n\r\t\vb", "[a \f\n\r\t\vb]"},
      {"\\w is ASCII", "\\w+", "ab中_9", "[ab][_9]"},
      {"\\d is ASCII", "\\d+", "12３4", "[12][4]"},
      {"\\b beside a Chinese character", "\\bb", "中b", "[b]"},
      {"[^\\w] takes Chinese", "[^\\w]+", "a中文b", "[中文]"},
      {"unset group: back reference matches empty", "(a)?b\\1c", "bc", "[bc]()"},
      {"other branch: back reference matches empty", "(a)|b\\1", "b", "[b]()"},
      {"back reference ignores case", "(a)\\1", "aA", "[aA](a)"},
      {"two-digit back reference", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "abcdefghijj",
       "[abcdefghijj](a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"},
      {"\\1 before any group is octal", "\\1(a)",
       "\x01"
       "a",
       "[\x01"
       "a](a)"},
      {"\\11 with one group: group then digit", "(a)\\11", "aa1", "[aa1](a)"},
      {"octal escapes", "\\101\\60", "A0", "[A0]"},
      {"\\8 without groups is the digit", "\\8", "8", "[8]"},
      {"\\u escape", "\\u4E2D", "中文", "[中]"},
      {"\\u escape in a class", "[\\u4e00-\\u9fa5]+", "ab中文c", "[中文]"},
      {"\\u without four digits is u", "\\u12", "u12", "[u12]"},
      {"\\x escape", "\\x41\\x4", "Ax4", "[Ax4]"},
      {"\\v is the vertical tab", "a\\vb", "a\nb a\vb", "[a\vb]"},
      {"\\cJ is LF", "a\\cJ", "a\n", "[a\n]"},
      {"PCRE letter escapes are plain letters", "\\h\\Q\\e\\A", "hQeA", "[hQeA]"},
      {"\\b in a class is backspace", "[\\b]", "b\b", "[\b]"},
      {"range beside \\d keeps a literal dash", "[\\d-z]+", "1-z y", "[1-z]"},
      {"[ in a class is literal", "[[:alpha:]]+", "a]", "[a]]"},
      {"] first in a class is literal", "[]a]+", "b]a]", "[]a]]"},
      {"] first in a negated class is literal", "[^]]+", "ab]c", "[ab][c]"},
      {"bracketed text", "\\[([^]]+)\\]", "[x] [] [yy]", "[[x]](x)[[yy]](yy)"},
      {"] alone in a class", "[]]", "a]", "[]]"},
      {"] first, then a dash", "[]-]+", "a-]", "[-]]"},
      {"range from a first ]", "[]-a]+", "\\]^_`ab", "[]^_`a]"},
      {"[] alone is unterminated", "a[]", "a", kRejected},
      {"[^] alone is unterminated", "a[^]b", "a\nb", kRejected},
      {"brace without quantifier is literal", "a{,2}{x}", "a{,2}{x}", "[a{,2}{x}]"},
      {"lazy quantifiers", "<b>(.*?)</b>", "<b>1</b><b>2</b>", "[<b>1</b>](1)[<b>2</b>](2)"},
      {"lookahead", "a(?=b)", "ac ab", "[a]"},
      {"case folds full-width letters", "ａ", "Ａ", "[Ａ]"},
      {"empty matches advance by one", "a*", "baa", "[][aa][]"},
      {"lazy empty matches", "a*?", "aa", "[][][]"},
      {"empty subject", "x*", "", "[]"},
      {"possessive quantifier is an error", "a++", "aa", kRejected},
      {"quantified quantifier is an error", "a{2}*", "aa", kRejected},
      {"inline flag is an error", "(?i)a", "a", kRejected},
      {"named group is an error", "(?<n>a)", "a", kRejected},
      {"verb is an error", "(*CR)a", "a", kRejected},
      {"trailing backslash", "a\\", "a", kRejected},
      {"unterminated class", "[a", "a", kRejected},
      {"reversed range", "[z-a]", "a", kRejected},
      {"lone surrogate escape", "\\uD800", "a", kRejected},
      {"unbalanced parenthesis", "a)", "a", kRejected},
  };
  // Each row is one EXPECT, so a failing row does not hide the rows after it. The row's
  // description is added to the failure message.
  for (const DialectCase& c : cases) {
    const std::string expected = c.expected == kRejected ? kRejected : Gbk(c.expected);
    EXPECT_EQ(Render(Gbk(c.pattern), Gbk(c.subject), c.options), expected) << c.what;
  }
}

TEST(ScriptDialect, TranslationOfLineAnchorsAndEscapes) {
  // With the flag true, ^ and $ become lookarounds meaning "not next to a character other than LF
  // or CR". They therefore match at either end of the text and beside a CR or an LF.
  EXPECT_EQ(TranslateScriptPattern(u"^a.$", true), u"(?<![^\\n\\r])a.(?![^\\n\\r])");
  // With the flag false, the anchors are left as written.
  EXPECT_EQ(TranslateScriptPattern(u"^a.$", false), u"^a.$");
  // A surrogate-pair escape becomes one code point, and inside a class \v and a literal dash both
  // become \x{...} escapes.
  EXPECT_EQ(TranslateScriptPattern(u"\\uD83D\\uDE00[\\v-]", true), u"\\x{1f600}[\\x{b}\\x{2d}]");
  // \1 refers to an existing group and becomes \g{1}. \2 has no such group, so it is read as octal
  // and becomes \x{2}.
  EXPECT_EQ(TranslateScriptPattern(u"(a)\\1\\2", true), u"(a)\\g{1}\\x{2}");
  // Non-capturing groups and lookbehinds pass through unchanged.
  EXPECT_EQ(TranslateScriptPattern(u"(?:a)(?<=b)(?<!c)", true), u"(?:a)(?<=b)(?<!c)");
}

// The prefix is the length of the plain literal text that opens the translated pattern right
// before a .* or .+ (lazy or greedy). It is nullopt when no such prefix can be relied on.
TEST(ScriptDialect, LiteralPrefixBeforeDotStar) {
  const struct {
    const char16_t* pattern;
    // Example: "<" translates to "\x{3c}" (6 units), and "a" adds 1, which gives 7. In the row
    // after it, "中文" is two UTF-16 units.
    std::optional<std::size_t> prefix;  // in units of the translated pattern
  } cases[] = {
      {u"<a.*?href=\"(.*?)\"", 7},  // \x{3c}a
      {u".*x", 0},
      {u"ab.+?c", 2},
      {u"中文.*c", 2},
      {u"a.*(b|c)", 1},
      {u"a.*[|]", 1},
      {u"a.*b|c", std::nullopt},
      {u"a|b.*c", std::nullopt},
      {u"\n.*a", std::nullopt},  // a prefix across the line end
      {u"a*.*b", std::nullopt},
      {u"(a).*b", std::nullopt},
      {u"^.*a", std::nullopt},
      {u"a.b", std::nullopt},
      {u"a\\s.*b", std::nullopt},
  };
  // The translation has to succeed for the prefix to be measured, so a failed translation stops
  // this test.
  for (const auto& c : cases) {
    const std::optional<std::u16string> translated = TranslateScriptPattern(c.pattern, true);
    ASSERT_TRUE(translated.has_value());
    // The failure message prints the pattern converted to CP936.
    EXPECT_EQ(LiteralPrefixBeforeDotStar(*translated), c.prefix) << Utf16ToCp936(c.pattern);
  }
}

// Worked row: in "<a x <a\n<a <a h1", the attempt at the first "<a" fails because the dot stops at
// LF. The later "<a" on that line is then skipped, and the search resumes on the next line, where
// it matches from its first "<a".
TEST(ScriptDialect, StartsAfterAFailedLooseAttemptAreSkippedOnlyOnItsLine) {
  // Wrapping a rule in a non-capturing group changes nothing it matches but hides the prefix,
  // so the wrapped rule runs every attempt in full: both must give the same list.
  const DialectCase cases[] = {
      {"tail without href", "<a.*?href=\"(.*?)\"", "<a name=1><a href=\"x\"> <a <a <abbr>",
       "[<a name=1><a href=\"x\"](x)"},
      {"the next line is tried", "<a.*?h(\\d)", "<a x <a\n<a <a h1", "[<a <a h1](1)"},
      {"CR is no line end for the dot", "<a.*?h(\\d)", "<a x\r<a h1", "[<a x\r<a h1](1)"},
      {"letter case of the prefix", "<a.*?h(\\d)", "<A x <a\n<a h2 <A h3", "[<a h2](2)[<A h3](3)"},
      {"greedy", "a.*b", "a a\nab xab", "[ab xab]"},
      {"no prefix", ".*?x", "aaa\nbx\n\nx", "[bx][x]"},
      {"one or more", "a.+?b", "ab a\naab", "[aab]"},
      {"line anchors in the rest", "a.*?$", "a\r\nb", "[a]"},
      {"double-byte prefix", "标题.*?(\\d)", "标题x 标题\n标题 9", "[标题 9](9)"},
      {"back reference in the rest", "<.*?(b)\\1", "<b <bb", "[<b <bb](b)"},
      {"alternation", "<a.*?h|x", "<a <a x", "[x]"},
  };
  for (const DialectCase& c : cases) {
    const std::string rule = Gbk(c.pattern);
    const std::string subject = Gbk(c.subject);
    EXPECT_EQ(Render(rule, subject, c.options), Gbk(c.expected)) << c.what;
    // The same rule wrapped in "(?:" must give exactly the same text. This shows that the skipping
    // changes no result, including for CR, letter case and double-byte prefixes.
    EXPECT_EQ(Render("(?:" + rule + ")", subject, c.options), Gbk(c.expected)) << c.what;
  }
}

}  // namespace
}  // namespace quorvel
