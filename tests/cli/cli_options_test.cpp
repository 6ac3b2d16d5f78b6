/*
 * Tests for the command-line layer: ParseCommandLine turns an argument vector into CliOptions or
 * an error string, the help texts are built from the parser's option table, WrapHelp and
 * DisplayColumns lay help text out in terminal columns, and ApiSite and SiteParameterOrigin reduce
 * an API address to a token-free key or an origin. Several tests switch the process-wide message
 * language with SetMessageLanguage and set it back to English before returning, because other
 * tests compare exact English strings. Every check compares whole strings or substrings, so any
 * change to a help line or an error message must be made here too.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "cli/engine_messages.h"
#include "cli/help_wrap.h"
#include "engines/baidu/baidu_target.h"
#include "engines/engine_address.h"
#include "engines/failure_reason.h"
#include "messages/messages.h"
#include "net/net_fault.h"

namespace quorvel::cli {
namespace {

// Takes the vector by value so each case can pass a braced list of strings.
ParsedCommandLine Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

TEST(CliOptionsTest, UnderstandsEveryOption) {
  // The arguments mix the "--name value" and "--name=value" forms. --sitemap is given twice and
  // must keep both values in order, and "-" for --links must be kept as a literal entry.
  const ParsedCommandLine p = Parse({"--config",
                                     "/etc/q/info.ini",
                                     "--page=http://e.com/list",
                                     "--rule",
                                     "<a href=\"(.*?)\">",
                                     "--domain",
                                     "http://e.com",
                                     "--sitemap",
                                     "a.xml",
                                     "--sitemap=b.xml",
                                     "--links",
                                     "-",
                                     "--api",
                                     "http://api/urls?site=e.com&token=t",
                                     "--header",
                                     "X-A: 1",
                                     "--batch",
                                     "2000",
                                     "--db",
                                     "h.db",
                                     "--resubmit-after",
                                     "0",
                                     "--force",
                                     "--dry-run",
                                     "--json",
                                     "--timeout",
                                     "5",
                                     "--retries",
                                     "0",
                                     "--connections",
                                     "8",
                                     "--indexnow-key",
                                     "k-123456",
                                     "--indexnow-key-location=https://e.com/k.txt",
                                     "--indexnow-endpoint",
                                     "https://www.bing.com/indexnow",
                                     "--cacert",
                                     "ca.pem",
                                     "--order",
                                     "source",
                                     "--max=25",
                                     "--deadline",
                                     "90m",
                                     "--no-page-check",
                                     "--recheck-pages",
                                     "12h"});
  // ASSERT rather than EXPECT, so a failed parse stops the test before its options are read.
  ASSERT_EQ(p.error, "");
  const CliOptions& o = p.options;
  // With no command word in front, the command is Push.
  EXPECT_EQ(o.command, Command::Push);
  EXPECT_EQ(o.config, "/etc/q/info.ini");
  EXPECT_EQ(o.page, "http://e.com/list");
  EXPECT_EQ(o.rule, "<a href=\"(.*?)\">");
  EXPECT_EQ(o.domain, "http://e.com");
  EXPECT_EQ(o.sitemaps, (std::vector<std::string>{"a.xml", "b.xml"}));
  EXPECT_EQ(o.linkFiles, std::vector<std::string>{"-"});
  // Options owned by an engine get no field of their own: they are gathered in engineOptions,
  // keyed by the option name with every value given.
  EXPECT_EQ(o.engineOptions.at("--api"),
            std::vector<std::string>{"http://api/urls?site=e.com&token=t"});
  EXPECT_EQ(o.engineOptions.at("--header"), std::vector<std::string>{"X-A: 1"});
  EXPECT_EQ(o.batch, 2000);
  EXPECT_EQ(o.db, "h.db");
  // Zero is accepted for --resubmit-after, while --batch and --max refuse it (see
  // RefusesWhatItCannotUse).
  EXPECT_EQ(o.resubmitAfterDays, 0);
  EXPECT_TRUE(o.force && o.dryRun && o.json);
  EXPECT_EQ(o.timeoutSeconds, 5);
  EXPECT_EQ(o.retries, 0);
  EXPECT_EQ(o.connections, 8);
  EXPECT_EQ(o.engineOptions.at("--indexnow-key"), std::vector<std::string>{"k-123456"});
  EXPECT_EQ(o.engineOptions.at("--indexnow-key-location"),
            std::vector<std::string>{"https://e.com/k.txt"});
  EXPECT_EQ(o.engineOptions.at("--indexnow-endpoint"),
            std::vector<std::string>{"https://www.bing.com/indexnow"});
  EXPECT_EQ(o.caFile, "ca.pem");
  EXPECT_EQ(o.order, SendOrder::Source);
  EXPECT_EQ(o.max, 25);
  // "90m" becomes a chrono duration; chrono compares durations of different units by value, so it
  // equals 90 minutes.
  EXPECT_EQ(o.deadline, std::chrono::minutes(90));
  // --no-page-check is the only way shown to turn pageCheck off, since its default below is true.
  EXPECT_FALSE(o.pageCheck);
  EXPECT_EQ(o.recheckPages, std::chrono::hours(12));

  // An empty argument list gives the defaults. The defaults of 0 for batch and max cannot be
  // typed, because an explicit 0 is refused for both.
  const CliOptions defaults = Parse({}).options;
  EXPECT_EQ(defaults.batch, 0);
  EXPECT_EQ(defaults.resubmitAfterDays, 7);
  EXPECT_EQ(defaults.retries, 3);
  EXPECT_EQ(defaults.connections, 2);
  EXPECT_EQ(defaults.timeoutSeconds, 30);
  EXPECT_EQ(defaults.order, SendOrder::Newest);
  EXPECT_EQ(defaults.max, 0);
  // When a single-value option is repeated, the last value wins.
  EXPECT_EQ(Parse({"--order", "source", "--order", "newest"}).options.order, SendOrder::Newest);
  EXPECT_FALSE(defaults.force || defaults.dryRun || defaults.json || defaults.quota);
  EXPECT_TRUE(defaults.pageCheck);
  EXPECT_EQ(defaults.recheckPages, std::chrono::hours(24));
  // A bare "0" is a valid recheck duration with no unit, unlike --deadline, which refuses both
  // "30" and "0s".
  EXPECT_EQ(Parse({"--recheck-pages", "0"}).options.recheckPages, std::chrono::seconds(0));

  // A command word comes first. --csv is taken only after it, since a plain --csv is refused as
  // unknown.
  const ParsedCommandLine history = Parse({"history", "--db", "h.db", "--csv"});
  EXPECT_EQ(history.error, "");
  EXPECT_EQ(history.options.command, Command::History);
  EXPECT_TRUE(history.options.csv);
  const ParsedCommandLine key = Parse({"indexnow-key", "--json"});
  EXPECT_EQ(key.error, "");
  EXPECT_EQ(key.options.command, Command::IndexNowKey);
  EXPECT_TRUE(key.options.json);
  EXPECT_EQ(Parse({"--quota"}).options.quota, true);
  // Engine key and endpoint options take both value forms and land only in engineOptions, compared
  // here as a whole map.
  const ParsedCommandLine engines = Parse({"--google-key", "k.json", "--google-endpoint=http://g",
                                           "--bing-key", "b1", "--bing-endpoint", "http://b"});
  EXPECT_EQ(engines.error, "");
  EXPECT_EQ(engines.options.engineOptions, (GivenEngineOptions{{"--google-key", {"k.json"}},
                                                               {"--google-endpoint", {"http://g"}},
                                                               {"--bing-key", {"b1"}},
                                                               {"--bing-endpoint", {"http://b"}}}));
  EXPECT_EQ(Parse({"--version"}).options.command, Command::Version);
  // When --help comes before other options, including an unknown one, the command is still Help.
  EXPECT_EQ(Parse({"--batch", "9", "--help", "--bogus"}).options.command, Command::Help);
}

TEST(CliOptionsTest, RefusesWhatItCannotUse) {
  // Each case pairs an argument list with its exact error. The ranges shown are batch 1 to 2000,
  // connections 1 to 64, resubmit-after 0 to 36500 and max 1 to 100000000. An option that exists
  // but not for a subcommand gets the suffix "for <command>".
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--page"}, "--page needs a value"},
      {{"--force=yes"}, "--force takes no value"},
      {{"--batch", "0"}, "--batch wants a whole number from 1 to 2000, not \"0\""},
      {{"--batch", "2001"}, "--batch wants a whole number from 1 to 2000, not \"2001\""},
      {{"--batch", "12x"}, "--batch wants a whole number from 1 to 2000, not \"12x\""},
      {{"--connections", "0"}, "--connections wants a whole number from 1 to 64, not \"0\""},
      {{"--connections", "65"}, "--connections wants a whole number from 1 to 64, not \"65\""},
      {{"--resubmit-after", "-1"},
       "--resubmit-after wants a whole number from 0 to 36500, not \"-1\""},
      {{"--per-link", "--batch", "5"}, "--per-link and --batch exclude each other"},
      {{"history", "--sitemap", "x"}, "unknown option \"--sitemap\" for history"},
      {{"--csv"}, "unknown option \"--csv\""},
      {{"indexnow-key", "--links", "-"}, "unknown option \"--links\" for indexnow-key"},
      {{"--indexnow-key"}, "--indexnow-key needs a value"},
      {{"--order", "oldest"}, "--order wants newest or source, not \"oldest\""},
      {{"--order"}, "--order needs a value"},
      {{"--max", "0"}, "--max wants a whole number from 1 to 100000000, not \"0\""},
      {{"history", "--max", "3"}, "unknown option \"--max\" for history"},
      {{"--deadline", "30"},
       "--deadline wants a duration such as 90s, 30m or 2h (at most 7 days), not \"30\""},
      {{"--deadline=0s"},
       "--deadline wants a duration such as 90s, 30m or 2h (at most 7 days), not \"0s\""},
      {{"--google-key"}, "--google-key needs a value"},
      {{"history", "--bing-key", "b"}, "unknown option \"--bing-key\" for history"},
      {{"--recheck-pages", "1y"},
       "--recheck-pages wants a duration such as 0, 12h or 7d (at most 365 days), not \"1y\""},
      {{"status", "--no-page-check"}, "unknown option \"--no-page-check\" for status"},
  };
  // The first argument labels a failing case, and each case has at least one argument, so front()
  // is always valid.
  for (const auto& c : cases) EXPECT_EQ(Parse(c.args).error, c.error) << c.args.front();
}

TEST(CliOptionsTest, HelpDocumentsEveryOption) {
  // Each name only has to appear somewhere as a substring. This includes environment variable
  // names, the history command word and the Retry-After header word.
  const std::string help = HelpText();
  for (const char* name : {"--config",
                           "--page",
                           "--rule",
                           "--domain",
                           "--sitemap",
                           "--links",
                           "--api",
                           "--per-link",
                           "--batch",
                           "--db",
                           "--resubmit-after",
                           "--force",
                           "--order",
                           "--max",
                           "--dry-run",
                           "--json",
                           "--quota",
                           "--help",
                           "--version",
                           "--header",
                           "--timeout",
                           "--retries",
                           "QUORVEL_API",
                           "history",
                           "--connections",
                           "--indexnow-key",
                           "--indexnow-key-location",
                           "--indexnow-endpoint",
                           "QUORVEL_INDEXNOW_KEY",
                           "indexnow-key",
                           "--cacert",
                           "--google-key",
                           "--google-endpoint",
                           "QUORVEL_GOOGLE_KEY",
                           "--bing-key",
                           "--bing-endpoint",
                           "QUORVEL_BING_KEY",
                           "Retry-After"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  // The subcommand helps are separate texts, so each one is checked for its own option.
  EXPECT_NE(HistoryHelpText().find("--csv"), std::string::npos);
  EXPECT_NE(IndexNowKeyHelpText().find("--json"), std::string::npos);
}

// The help is made from the parser's table: every option named in a help is one the parser takes
// there, and every option the parser takes is in that help.
TEST(CliOptionsTest, HelpAndParserKnowTheSameOptions) {
  // Pairs each command with its help and the words needed in front of its options, so the parser
  // sees each option in that command's context.
  const struct {
    Command command;
    std::string help;
    std::vector<std::string> prefix;
  } commands[] = {
      {Command::Push, HelpText(), {}},
      {Command::History, HistoryHelpText(), {"history"}},
      {Command::Report, ReportHelpText(), {"report"}},
      {Command::IndexNowKey, IndexNowKeyHelpText(), {"indexnow-key"}},
  };
  for (const auto& c : commands) {
    const std::vector<std::string> names = OptionNames(c.command);
    // An engine's option named like another would be shadowed in the parser.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& name : names) {
      // An option must start a help entry: a newline, two spaces, the name and a space, as in "\n
      // --db PATH".
      EXPECT_NE(c.help.find("\n  " + name + " "), std::string::npos) << name;
      std::vector<std::string> args = c.prefix;
      args.push_back(name);
      // Only an "unknown option" error counts. An option given without its value fails with "needs
      // a value", which still shows the parser knows it.
      EXPECT_FALSE(Parse(args).error.starts_with("unknown option")) << name;
    }
    // Each option a help describes (a line that starts with one) is one the parser takes.
    std::istringstream lines(c.help);
    for (std::string line; std::getline(lines, line);) {
      // Entry lines start with exactly two spaces and "--". Wrapped continuation lines are
      // indented further, so they are skipped here.
      if (!line.starts_with("  --")) continue;
      // The name runs from column 2 to the next space, so "  --db PATH  ..." gives "--db". If
      // there is no space, npos minus 2 is still huge, and substr takes the rest of the line.
      const std::string name = line.substr(2, line.find(' ', 2) - 2);
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
  }
  // Options of other commands are refused, as their helps leave them out.
  const std::vector<std::string> history = OptionNames(Command::History);
  EXPECT_EQ(std::count(history.begin(), history.end(), "--links"), 0);
  EXPECT_EQ(HistoryHelpText().find("--links"), std::string::npos);
}

// Pairs a printable command label with the function that builds its help. The text is rebuilt on
// each call, so it follows the current language.
const struct {
  const char* command;
  std::string (*text)();
} kHelps[] = {{"push", HelpText},
              {"history", HistoryHelpText},
              {"report", ReportHelpText},
              {"indexnow-key", IndexNowKeyHelpText}};

// Every line of every help fits an 80-column terminal in both languages, and none ends in a space.
TEST(CliOptionsTest, EveryHelpLineFitsTheWidth) {
  for (const Language language : {Language::English, Language::Chinese}) {
    // The language is global state, so help.text() must be called after this switch to get the
    // text in that language.
    SetMessageLanguage(language);
    for (const auto& help : kHelps) {
      std::istringstream lines(help.text());
      for (std::string line; std::getline(lines, line);) {
        // DisplayColumns counts terminal columns, not bytes, so a Chinese character counts as two.
        EXPECT_LE(DisplayColumns(line), kHelpWidth) << help.command << ": " << line;
        EXPECT_FALSE(line.ends_with(' ')) << help.command << ": " << line;
      }
    }
  }
  // Restores English so that later tests comparing English strings still match.
  SetMessageLanguage(Language::English);
}

// The main help's usage block holds each command's usage lines as that command's own help prints
// them, and those name every option the command takes.
TEST(CliOptionsTest, TheUsageLinesAgree) {
  for (const Language language : {Language::English, Language::Chinese}) {
    SetMessageLanguage(language);
    // The usage label is translated, so its length in bytes and in columns changes with the
    // language.
    const std::string label = Tr("Usage: ");
    const std::string main = HelpText();
    // Keeps the main help up to its first blank line, including one newline. For example, if
    // "\n\n" starts at index 40, substr(0, 41) ends on that first newline.
    const std::string block = main.substr(0, main.find("\n\n") + 1);
    for (const auto& [command, text] : {std::pair(Command::History, HistoryHelpText()),
                                        std::pair(Command::Report, ReportHelpText()),
                                        std::pair(Command::IndexNowKey, IndexNowKeyHelpText())}) {
      ASSERT_TRUE(text.starts_with(label)) << text;
      // The subcommand's usage text after the label, up to its first blank line, keeping one
      // trailing newline.
      const std::string usage = text.substr(label.size(), text.find("\n\n") + 1 - label.size());
      // In the main help, each later usage line is indented by as many spaces as the label takes
      // columns, so it lines up under the first one. Counting columns rather than bytes keeps this
      // right for the Chinese label.
      EXPECT_NE(block.find("\n" + std::string(DisplayColumns(label), ' ') + usage),
                std::string::npos)
          << block << usage;
      for (const std::string& name : OptionNames(command)) {
        // --help is left out of the usage lines, so it is not required there.
        if (name == "--help") continue;
        // "[" + name matches both "[--db]" and "[--db PATH]".
        EXPECT_NE(usage.find("[" + name), std::string::npos) << name;
      }
    }
  }
  SetMessageLanguage(Language::English);
}

// Ranges and defaults come from the option table, wherever the wrap put its line breaks.
TEST(CliOptionsTest, NumbersShowTheirRangeAndDefault) {
  std::string help;
  std::istringstream words(HelpText());
  // Joins every word with single spaces, so the phrases below match no matter where the wrap put
  // newlines and indentation. This leaves a trailing space.
  for (std::string word; words >> word;) help += word + " ";
  // Each phrase holds a range, and where there is one a default, as the option table renders them.
  for (const char* shown : {"--timeout SECONDS time-out of each wait for a server, in seconds (1 "
                            "to 3600, default 30)",
                            "one per line (1 to 2000);", "up to N times (0 to 10, default 3)",
                            "one at a time (1 to 64, default 2)", "N links (1 to 100000000)",
                            "DAYS days ago (0 to 36500, default 7)"}) {
    EXPECT_NE(help.find(shown), std::string::npos) << shown;
  }
}

// Every reason a failed request can have is explained in history's help.
TEST(CliOptionsTest, TheHistoryHelpExplainsEveryReason) {
  const std::string help = HistoryHelpText();
  std::vector<std::string> reasons;
  // Walks the enum values from 1 through Proxy by casting from int, so value 0 is never looked up.
  for (int r = 1; r <= static_cast<int>(FailureReason::Proxy); ++r) {
    reasons.emplace_back(FailureReasonCode(static_cast<FailureReason>(r)));
  }
  // Fixes the count at ten, so a change in the numbering between 1 and Proxy shows up here.
  EXPECT_EQ(reasons.size(), 10U);
  for (const std::string& reason : reasons) {
    // Each code must start a help line indented by two spaces and be followed by two spaces, the
    // layout of history's table of reasons.
    EXPECT_NE(help.find("\n  " + reason + "  "), std::string::npos) << reason;
  }
}

// WrapHelp(text, column, width, head) prints head, then the text from column, and indents each
// continuation line to column. For example, "  --db PATH  " is 13 columns and is padded to 14.
// "the history" brings the line to 25, and adding " database" would make 34 > 30, so the line
// breaks.
TEST(HelpWrapTest, LaysTextOutInLinesAndColumns) {
  const struct {
    const char* why;
    std::string head;
    std::string text;
    std::size_t column;
    std::size_t width;
    std::string lines;
  } cases[] = {
      {"English breaks at spaces", "", "the quick brown fox jumps over the lazy dog", 0, 16,
       "the quick brown\nfox jumps over\nthe lazy dog\n"},
      {"a second column", "  --db PATH  ", "the history database beside info.ini", 14, 30,
       "  --db PATH   the history\n              database beside\n              info.ini\n"},
      {"a head past the column stands alone", "  --indexnow-key-location URL  ", "where it is", 25,
       79, "  --indexnow-key-location URL\n                         where it is\n"},
      {"a word wider than the line stays whole", "", "see --indexnow-key-location now", 0, 10,
       "see\n--indexnow-key-location\nnow\n"},
      {"Chinese breaks between characters", "", "一二三四五六", 0, 8, "一二三四\n五六\n"},
      {"closing punctuation stays with the character before it", "", "一二三，四五", 0, 6,
       "一二\n三，四\n五\n"},
      {"opening punctuation goes with the character after it", "", "一二（三", 0, 6,
       "一二\n（三\n"},
      {"an ASCII word among Chinese is not cut", "", "默认：$QUORVEL_INDEXNOW_KEY）；网站", 0, 20,
       "默认：\n$QUORVEL_INDEXNOW_KEY）；\n网站\n"},
      {"a URL among Chinese is not cut", "", "或 socks5h://主机:端口", 0, 12,
       "或\nsocks5h://主机:端口\n"},
      {"line breaks in the text stay", "", "one two\n\nthree", 0, 79, "one two\n\nthree\n"},
  };
  for (const auto& c : cases) {
    // The label names the layout rule that failed.
    EXPECT_EQ(WrapHelp(c.text, c.column, c.width, c.head), c.lines) << c.why;
  }
  // ASCII and é take one column each. Chinese characters and full-width punctuation take two.
  // Curly quotes take one, so "“zh”" is 1+2+1 = 4. A lone byte that is not valid UTF-8 also counts
  // as one.
  const struct {
    std::string text;
    std::size_t columns;
  } widths[] = {{"abc", 3}, {"中文", 4}, {"，）", 4}, {"“zh”", 4}, {"é", 1}, {"\xff", 1}};
  for (const auto& w : widths) EXPECT_EQ(DisplayColumns(w.text), w.columns) << w.text;
}

TEST(CliOptionsTest, HistoryKeyOfAnApiAddressNeverHoldsTheToken) {
  // ApiSite drops the scheme, user info, port, fragment and every query parameter except site or
  // appid, and it lowercases the host. Any query that does not parse cleanly (stray ;, ?, spaces,
  // bad or encoded separators, an empty site value) is dropped whole, leaving just host and path.
  const struct {
    std::string api;
    std::string site;
  } cases[] = {
      {"http://data.zz.baidu.com/urls?site=www.a.com&token=secret",
       "data.zz.baidu.com/urls?site=www.a.com"},
      {"http://data.zz.baidu.com/urls?token=secret&site=https://www.a.com",
       "data.zz.baidu.com/urls?site=https://www.a.com"},
      {"http://data.zz.baidu.com/urls?appid=16&token=secret&type=realtime",
       "data.zz.baidu.com/urls?appid=16"},
      {"HTTP://User:pw@Data.ZZ.baidu.com:8080/urls?token=secret", "data.zz.baidu.com/urls"},
      {"http://[::1]:81/urls?site=a", "[::1]/urls?site=a"},
      {"", ""},
      // Addresses as typed by hand: whatever does not read cleanly keeps no query at all.
      {"http://h/urls?site=x&token=SECRET#", "h/urls?site=x"},
      {"//h?token=SECRET", "//h"},
      {"h?token=SECRET", "h"},
      {"h&token=SECRET", "h"},
      {"http://h/urls&token=SECRET", "h/urls"},
      {"http://h/urls;token=SECRET?site=x", "h/urls"},
      {"http://h/urls token=SECRET", "h/urls"},
      {"http://h/urls%3Fsite=x%26token=SECRET", "h/urls"},
      {"http://h/urls?site=x%26token%3DSECRET", "h/urls"},
      {"http://h/urls?site=x;token=SECRET", "h/urls"},
      {"http://h/urls?site=x?token=SECRET", "h/urls"},
      {"http://h/urls?site=x token=SECRET", "h/urls"},
      {"http://h/urls?site=x%2", "h/urls"},
      {"http://h/urls?site=&token=SECRET", "h/urls"},
      {"http://h/urls?%73ite=x&token=SECRET", "h/urls"},
      {"http://h/urls?site=https%3A%2F%2Fwww.a.com&token=SECRET",
       "h/urls?site=https%3A%2F%2Fwww.a.com"},
      {"http://SECRET&x@h/urls?token=SECRET", "h/urls"},
      {"http://h:SECRET/urls", "h/urls"},
      {"http://h/urls#?token=SECRET", "h/urls"},
      {"http://h/urls?token=SECRET", "h/urls"},
      // Shenma's push address: its user name is no part of the key either.
      {"https://data.zhanzhang.sm.cn/push?site=www.a.com&user_name=SECRET&resource_name=mip_add&"
       "token=SECRET",
       "data.zhanzhang.sm.cn/push?site=www.a.com"},
  };
  // Checks both the exact key and, separately, that no case lets the token text through.
  for (const auto& c : cases) {
    EXPECT_EQ(ApiSite(c.api), c.site) << c.api;
    // A second check independent of the expected value, so that a wrong expected string could not
    // hide a leaked token.
    EXPECT_EQ(ApiSite(c.api).find("SECRET"), std::string::npos) << c.api;
  }
}

// The help in Chinese keeps every option's name, and no line of it is left in English.
// The one form of the site Baidu's address names: the page check holds links to it.
TEST(CliOptionsTest, TheSiteAnAddressNamesIsAnOrigin) {
  const struct {
    std::string api;
    std::string origin;
  } cases[] = {
      {"http://data.zz.baidu.com/urls?site=www.a.com&token=t", "http://www.a.com"},
      {"http://data.zz.baidu.com/urls?token=t&site=https://WWW.A.com", "https://www.a.com"},
      {"http://data.zz.baidu.com/urls?site=https%3A%2F%2Fa.com%2F&token=t", "https://a.com"},
      {"http://h/urls?site=a.com:8080&token=t", "http://a.com:8080"},
      {"http://data.zz.baidu.com/urls?appid=16&token=t", ""},
      {"http://h/urls?site=x%26token%3DSECRET", ""},
      {"http://h/urls", ""},
      {"https://data.zhanzhang.sm.cn/push?site=https://www.a.com&user_name=u&resource_name=mip_add"
       "&token=t",
       "https://www.a.com"},
  };
  // The API address labels a failing case.
  for (const auto& c : cases) EXPECT_EQ(SiteParameterOrigin(c.api), c.origin) << c.api;
}

TEST(MessagesTest, TheChineseHelpNamesEveryOption) {
  SetMessageLanguage(Language::Chinese);
  const std::string help = HelpText();
  // Switches back right after building the text, so a failing assertion below cannot leave Chinese
  // set for later tests.
  SetMessageLanguage(Language::English);
  // The Chinese usage label must open the help in place of the English one.
  EXPECT_TRUE(help.starts_with("用法：")) << help;
  for (const std::string& name : OptionNames(Command::Push)) {
    // Option names are not translated, so each must still appear after the two-space indent.
    EXPECT_NE(help.find("  " + name), std::string::npos) << name;
  }
  // Untranslated English headings would show up as these words.
  EXPECT_EQ(help.find("Usage"), std::string::npos);
  EXPECT_EQ(help.find("Exit codes"), std::string::npos);
}

// The messages that list the engines are made from the engine table and read as they always did.
TEST(CliOptionsTest, EngineMessagesNameEveryEngineFromTheTable) {
  // The expected strings fix the engine order, the separators and the final "or" in each language,
  // all built from the engine table.
  const struct {
    Language language;
    std::string noEngine;
    std::string noQuotaEngine;
  } cases[] = {
      {Language::English,
       "no API address: give --api, set QUORVEL_API, or set the webmaster-tools address in the "
       "window; or give --baidu-daily-api, --indexnow-key, --google-key, --bing-key or "
       "--shenma-api",
       "--quota needs an engine that tells its quota: give --baidu-daily-api, --api or "
       "--bing-key"},
      {Language::Chinese,
       "没有接口地址：请给出 --api、设置 QUORVEL_API，或在窗口里设置站长工具地址；"
       "或者给出 --baidu-daily-api、--indexnow-key、--google-key、--bing-key 或 --shenma-api",
       "--quota 需要能告知配额的引擎：请给出 --baidu-daily-api、--api 或 --bing-key"},
  };
  for (const auto& c : cases) {
    // The language is global, so each case sets it before both messages are built.
    SetMessageLanguage(c.language);
    EXPECT_EQ(NoEngineMessage(), c.noEngine);
    EXPECT_EQ(NoQuotaEngineMessage(), c.noQuotaEngine);
  }
  // Restores English for the tests that follow.
  SetMessageLanguage(Language::English);
}

}  // namespace
}  // namespace quorvel::cli
