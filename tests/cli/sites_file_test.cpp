/*
 * Checks ParseSitesFile, which reads keys shared by every site followed by [site] sections, in
 * UTF-8 with or without a byte-order mark or in CP936. It reports the first line it cannot read.
 * It also checks SiteArguments, which turns a site's entries, after the shared ones, into
 * command-line arguments. Each key is checked against the given SiteOptionRules, and variable
 * values are read through env.
 */
#include "cli/sites_file.h"

#include <gtest/gtest.h>

#include <map>

#include "text/encoding.h"

namespace quorvel::cli {
namespace {

TEST(SitesFileTest, ReadsSectionsAndKeysInEitherEncoding) {
  const std::string text =
      "; shared\n"
      "bing-key-env = BING_KEY\n"
      "[blog]\n"
      "# comment\n"
      "  Sitemap = https://blog.example.com/sitemap.xml  \n"
      "sitemap=https://blog.example.com/feed.xml\r\n"
      "\n"
      "[新闻站]\n"
      "proxy.google = socks5h://127.0.0.1:1080\n";
  // The same text as plain UTF-8, with a byte-order mark in front, and converted to CP936 must all
  // parse alike, the non-ASCII section name included.
  for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, Utf8ToCp936(text)}) {
    const SitesFile file = ParseSitesFile(bytes);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.sites.size(), 2U);
    EXPECT_EQ(file.sites[1].name, "新闻站");
    ASSERT_EQ(file.shared.size(), 1U);
    EXPECT_EQ(file.shared[0].key, "bing-key-env");
    ASSERT_EQ(file.sites[0].entries.size(), 2U);
    // Keys are lower-cased, so Sitemap reads as sitemap, and spaces around the value are dropped;
    // the next entry's \r is dropped too.
    EXPECT_EQ(file.sites[0].entries[0].key, "sitemap");
    EXPECT_EQ(file.sites[0].entries[0].value, "https://blog.example.com/sitemap.xml");
    EXPECT_EQ(file.sites[0].entries[1].value, "https://blog.example.com/feed.xml");
    // Line numbers start at 1 and count comment and section lines: the feed entry is the sixth
    // line of the text.
    EXPECT_EQ(file.sites[0].entries[1].line, 6U);
    EXPECT_EQ(file.sites[1].entries[0].key, "proxy.google");
  }
}

TEST(SitesFileTest, SaysWhichLineItCannotRead) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[a]\nsitemap\n", "line 2: not \"key = value\", a [site] or a comment"},
      {"[a]\n= x\n", "line 2: not \"key = value\", a [site] or a comment"},
      {"[a\n", "line 1: a section is written [NAME]"},
      {"[]\n", "line 1: a section is written [NAME]"},
      {"[a]\n[b]\n[a]\n", "line 3: the site [a] is named twice"},
      {"sitemap = x\n", "no [site] section in it"},
      {"", "no [site] section in it"},
  };
  // An empty text and one with only shared keys both fail for having no section.
  for (const auto& c : cases) EXPECT_EQ(ParseSitesFile(c.text).error, c.error) << c.text;
}

TEST(SitesFileTest, EachEntryBecomesTheOptionItNames) {
  // Every option is known except --bogus, --force and --no-page-check take no value, and only
  // baidu and google are engines.
  const SiteOptionRules rules{
      .known = [](std::string_view o) { return o != "--bogus"; },
      .takesValue = [](std::string_view o) { return o != "--force" && o != "--no-page-check"; },
      .isEngine = [](std::string_view e) { return e == "baidu" || e == "google"; }};
  // EMPTY is set but empty, and is refused just like an unset variable.
  const std::map<std::string, std::string> environment = {{"BING_KEY", "k1"}, {"EMPTY", ""}};
  const auto env = [&](const char* name) -> std::optional<std::string> {
    const auto it = environment.find(name);
    return it == environment.end() ? std::nullopt : std::optional(it->second);
  };
  const struct {
    std::string section;
    std::vector<std::string> args;  // empty with `error`
    std::string error;
    std::vector<std::string> secrets;
  } cases[] = {
      {"sitemap = a\nsitemap = b\n", {"--sitemap", "a", "--sitemap", "b"}, "", {}},
      {"proxy.google = http://p:1\nmax.baidu = 10\nproxy = direct\n",
       {"--proxy", "google=http://p:1", "--max", "baidu=10", "--proxy", "direct"},
       "",
       {}},
      {"bing-key-env = BING_KEY\n", {"--bing-key", "k1"}, "", {}},
      {"bing-key = k2\napi = http://a/urls?token=t\n",
       {"--bing-key", "k2", "--api", "http://a/urls?token=t"},
       "",
       {"bing-key", "api"}},
      {"proxy = http://u:pw@p:1\n", {"--proxy", "http://u:pw@p:1"}, "", {"proxy"}},
      {"force = yes\nno-page-check = false\n", {"--force"}, "", {}},
      {"force = maybe\n", {}, "line 3: force is true or false, not \"maybe\"", {}},
      {"bing-key-env = NOPE\n", {}, "line 3: the variable NOPE (for bing-key) is not set", {}},
      {"bing-key-env = EMPTY\n", {}, "line 3: the variable EMPTY (for bing-key) is not set", {}},
      {"sitemap.google = x\n",
       {},
       "line 3: only proxy and max are set per engine, not sitemap",
       {}},
      {"proxy.yahoo = x\n", {}, "line 3: no engine is called \"yahoo\"", {}},
      {"bogus = 1\n", {}, "line 3: no option is called --bogus", {}},
      {"db = h.db\n", {}, "line 3: db is the run's, not a site's: give it on the command line", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const SitesFile file = ParseSitesFile("links = shared.txt\n[s]\n" + c.section);
    ASSERT_EQ(file.error, "");
    // Receives the key of each entry whose value must not be shown: bing-key and api written in
    // the file, and a proxy with a user and password. A key read from a variable, or a proxy
    // without credentials, adds nothing.
    std::vector<std::string> secrets;
    std::string error;
    const auto args = SiteArguments(file, file.sites[0], rules, env, secrets, error);
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      std::vector<std::string> want = {"--links", "shared.txt"};
      want.insert(want.end(), c.args.begin(), c.args.end());
      ASSERT_TRUE(args);
      EXPECT_EQ(*args, want);
      EXPECT_EQ(secrets, c.secrets);
    } else {
      // On any error no arguments come back.
      EXPECT_FALSE(args);
    }
  }
}

}  // namespace
}  // namespace quorvel::cli
