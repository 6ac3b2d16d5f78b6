// One page named by every kind of source, each in its own encoding, is one link: sent once in
// its normal form (percent-encoded UTF-8), and already accepted for every other source.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;

// Only the CliTest fixture is needed; the class exists to name the tests.
class CliLinkFormTest : public CliTest {};

// Notepad's "Unicode": UTF-16 LE after its byte-order mark.
std::string Utf16Le(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  // Each UTF-16 unit is written low byte first; a character outside the basic plane arrives as two
  // surrogate units, each written the same way.
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

TEST_F(CliLinkFormTest, ThePageOfEverySourceIsSentOnceInOneForm) {
  const std::string page = "http://www.example.com/标签/新闻";
  // The one form every source should turn the page into: the path's UTF-8 bytes percent-encoded.
  const std::string normal = "http://www.example.com/%E6%A0%87%E7%AD%BE/%E6%96%B0%E9%97%BB";
  Serve("/sitemap.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><urlset "
        "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url><loc>" +
            page + "</loc></url></urlset>");
  // UTF-8 said only by the header: read as GBK, its bytes would make other characters.
  ServeReply("/list", test::Reply::Http("200 OK",
                                        "<html><body><a href=\"/标签/新闻\">新闻</a></body></html>",
                                        "Content-Type: text/html; charset=utf-8\r\n"));
  const struct {
    std::string name;
    std::vector<std::string> args;
  } sources[] = {
      {"sitemap", {"--sitemap", SiteUrl("/sitemap.xml")}},
      {"UTF-8 file", {"--links", File("utf8.txt", "# pages\n" + page + "\n")}},
      {"UTF-8 file with a BOM", {"--links", File("bom.txt", "\xEF\xBB\xBF" + page + "\r\n")}},
      {"UTF-16 LE file", {"--links", File("utf16.txt", Utf16Le(page + "\r\n"))}},
      {"GBK file", {"--links", File("gbk.txt", Utf8ToCp936(page) + "\n")}},
      {"page",
       {"--page", SiteUrl("/list"), "--rule", "href=\"([^\"]+)\"", "--domain",
        "http://www.example.com"}},
  };
  // Each source in turn is sent first, into a history of its own whose db name holds the source's
  // index from the pointer difference, 0 to 5.
  for (const auto& first : sources) {
    FakeBaiduApi api(100);
    const std::string db = Db() + "." + std::to_string(&first - sources);
    // Every run adds the same API, history and --json, so only the source differs between runs.
    const auto run = [&](const std::vector<std::string>& args) {
      std::vector<std::string> all = args;
      all.insert(all.end(), {"--api", api.Api(), "--db", db, "--json"});
      return Run(all);
    };
    const CliResult sent = run(first.args);
    EXPECT_EQ(sent.code, kExitOk) << first.name << "\n" << sent.err;
    ASSERT_EQ(sent.Links().size(), 1U) << first.name << "\n" << sent.out;
    EXPECT_EQ(sent.Links()[0]["link"], normal) << first.name;
    EXPECT_EQ(sent.Links()[0]["outcome"], "accepted") << first.name;
    const std::vector<test::RecordedRequest> requests = api.Server().Requests();
    ASSERT_EQ(requests.size(), 1U) << first.name;
    // Baidu's body is the normal form, whatever encoding the source held.
    EXPECT_EQ(requests[0].body, normal) << first.name;
    // Every source, the first one included, then finds the page already accepted.
    for (const auto& then : sources) {
      const CliResult again = run(then.args);
      EXPECT_EQ(again.code, kExitOk) << first.name << " then " << then.name << "\n" << again.err;
      ASSERT_EQ(again.Links().size(), 1U) << first.name << " then " << then.name;
      EXPECT_EQ(again.Links()[0]["link"], normal) << first.name << " then " << then.name;
      EXPECT_EQ(again.Links()[0]["outcome"], "skipped") << first.name << " then " << then.name;
    }
    // Six more runs, and still the one request.
    EXPECT_EQ(api.Server().Requests().size(), 1U) << first.name;
  }
}

// What is no http(s) address after decoding is named by its line, shown without what may be a
// secret and with its control characters escaped; a file of no address has no link.
TEST_F(CliLinkFormTest, ALineThatIsNoAddressIsReportedAndSkipped) {
  // Each case gives a file's content, its exit code, what the log must say and what must appear in
  // neither output.
  const struct {
    std::string name;
    std::string content;
    int code;
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
  } cases[] = {
      {"mixed",
       "http://www.example.com/a\nftp://www.example.com/f\nhttps://user:pw@www.example.com/p?t=k\n"
       "https://bad host/\n",
       kExitOk,
       {"line 2: not an http(s) address: ftp://www.example.com/f",
        "line 3: not an http(s) address: https://www.example.com/p",
        "line 4: not an http(s) address: https://bad host/"},
       {"pw", "t=k"}},
      {"UTF-16 without its mark",
       std::string("h\0t\0t\0p\0:\0/\0/\0a\0\n\0", 18),
       kExitNoLinks,
       {"line 1: not an http(s) address: h\\x00t\\x00t\\x00p", "no link could be collected"},
       {}},
      {"no address",
       "www.example.com/a\n\n# comment\n",
       kExitNoLinks,
       {"line 1: not an http(s) address: www.example.com/a", "no link could be collected"},
       {"line 2", "line 3"}},
  };
  // --dry-run: the links are collected and reported, but nothing is submitted.
  for (const auto& c : cases) {
    FakeBaiduApi api(100);
    const CliResult r = Run(
        {"--links", File("links.txt", c.content), "--api", api.Api(), "--db", Db(), "--dry-run"});
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
    for (const std::string& said : c.said) {
      EXPECT_NE(r.err.find(said), std::string::npos) << c.name << ": " << said << "\n" << r.err;
    }
    // The password and the query never show, in the log or the output; blank and comment lines are
    // not reported.
    for (const std::string& unsaid : c.unsaid) {
      EXPECT_EQ(r.err.find(unsaid), std::string::npos) << c.name << ": " << unsaid;
      EXPECT_EQ(r.out.find(unsaid), std::string::npos) << c.name << ": " << unsaid;
    }
  }
}

}  // namespace
}  // namespace quorvel::cli
