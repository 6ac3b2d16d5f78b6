// quorvel-push's sources over loopback: sitemaps, indexes, gzip, feeds, broken and hostile
// documents, a page and a rule through the window's own collection; the per-link request equal to
// the window's; batches; and the nightly run that meets the quota.
#include <gtest/gtest.h>
#include <zlib.h>

#include "app/app_state.h"
#include "cli/cli_fixture.h"
#include "engines/link_outcome.h"
#include "job/submit_request.h"
#include "support/fake_runtime.h"
#include "window_push/link_push.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using Outcomes = std::vector<std::string>;

class CliSourcesTest : public CliTest {};

// The windowBits of 15+16 make zlib write a gzip header and trailer. The buffer is deflateBound
// plus slack, so one Z_FINISH call compresses everything, and total_out then trims it to the bytes
// written.
std::string Gzip(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The range is half-open: UrlSet(0, 2) lists p0 and p1, and UrlSet(0, 5000) lists p0 to p4999.
std::string UrlSet(int from, int to) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<urlset "
      "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (int i = from; i < to; ++i) {
    xml += "<url><loc>http://www.example.com/p" + std::to_string(i) + "</loc></url>\n";
  }
  return xml + "</urlset>\n";
}

// Shown returns the link of each per-link line, in output order.
std::vector<std::string> Shown(const CliResult& r) {
  std::vector<std::string> links;
  for (const nlohmann::json& link : r.Links()) links.push_back(link["link"]);
  return links;
}

TEST_F(CliSourcesTest, SitemapsIndexesGzipAndFeeds) {
  Serve("/index.xml",
        "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
        "<sitemap><loc>" +
            SiteUrl("/a.xml") +
            "</loc></sitemap>"
            "<sitemap><loc>/b.xml.gz</loc></sitemap>"  // relative: resolved against the index
            "<sitemap><loc>" +
            SiteUrl("/index.xml") +
            "</loc></sitemap>"  // a loop is read once
            "</sitemapindex>");
  Serve("/a.xml", UrlSet(0, 2));
  Serve("/b.xml.gz", Gzip(UrlSet(1, 3)));  // p1 again: sent once
  // The channel's own link, the site's home page, is not collected; only the item's link is.
  Serve("/rss.xml",
        "<rss version=\"2.0\"><channel><link>http://www.example.com/</link>"
        "<item><link>http://www.example.com/news/1</link></item></channel></rss>");
  Serve("/atom.xml",
        "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry>"
        "<link href=\"http://www.example.com/post/1\"/></entry></feed>");
  // --dry-run lists the links without sending them. Both "--sitemap x" and "--sitemap=x" are
  // accepted. The result follows source order, with p1 listed once.
  const CliResult r = Run({"--dry-run", "--json", "--sitemap", SiteUrl("/index.xml"), "--sitemap",
                           SiteUrl("/rss.xml"), "--sitemap=" + SiteUrl("/atom.xml")});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Shown(r),
            (std::vector<std::string>{"http://www.example.com/p0", "http://www.example.com/p1",
                                      "http://www.example.com/p2", "http://www.example.com/news/1",
                                      "http://www.example.com/post/1"}));
}

TEST_F(CliSourcesTest, BrokenAndHostileSourcesAreReportedAndTheRestStillGoes) {
  FakeBaiduApi api(100);
  Serve("/good.xml", UrlSet(0, 1));
  // The nested entities would expand to 800 characters (10 × 10 × 8), but any DOCTYPE is refused
  // before expansion.
  Serve("/bomb.xml",
        "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<urlset><url><loc>http://www.example.com/&c;</loc></url></urlset>");
  // The first 150 characters of a urlset cut the document off part way through, which makes it
  // malformed XML.
  Serve("/broken.xml", UrlSet(5, 9).substr(0, 150));
  Serve("/page.html", "<html>not a sitemap</html>");
  const struct {
    std::string path;
    std::string error;
  } bad[] = {
      {"/bomb.xml", "document type declarations are refused"},
      {"/broken.xml", "malformed XML"},
      {"/page.html", "not a sitemap, sitemap index, RSS or Atom document"},
      {"/gone.xml", "HTTP 404"},
  };
  // Each run pairs the bad source with good.xml, and --force sends p0 again despite the history.
  // Four runs make four requests, and the runs of a bad source alone make none.
  for (const auto& b : bad) {
    const CliResult r = Run({"--json", "--api", api.Api(), "--db", Db(), "--force", "--sitemap",
                             SiteUrl("/good.xml"), "--sitemap", SiteUrl(b.path)});
    // All links were accepted, yet one failed source still gives kExitRefused.
    EXPECT_EQ(r.code, kExitRefused) << b.path;  // one source failed
    EXPECT_EQ(r.Outcomes(), Outcomes{"accepted"}) << b.path;
    EXPECT_NE(r.err.find(b.error), std::string::npos) << b.path << ": " << r.err;
    EXPECT_EQ(r.Summary()["source_errors"].size(), 1u) << b.path;
    // Alone, the bad source gives nothing to send.
    const CliResult alone = Run({"--api", api.Api(), "--db", Db(), "--sitemap", SiteUrl(b.path)});
    // A bad source alone yields no links, so the run ends with kExitNoLinks before any request.
    EXPECT_EQ(alone.code, kExitNoLinks) << b.path;
  }
  EXPECT_EQ(api.Server().RequestCount(), 4u);
}

TEST_F(CliSourcesTest, PageAndRuleCollectAsTheWindowDoes) {
  // Mixed-case tags, a CRLF and a repeated href test the rule's case folding and the removal of
  // duplicates.
  Serve("/list.html",
        "<a href=\"/a.html\">A</a>\r\n<A HREF=\"/b.html\">B</A><a href=\"/a.html\">again</a>");
  const CliResult r = Run({"--dry-run", "--json", "--page", SiteUrl("/list.html"), "--rule",
                           "<a href=\"(.*?)\">", "--domain", "http://www.example.com"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // Case-insensitive, as the window's rule runs; the repeated link is sent once.
  EXPECT_EQ(Shown(r), (std::vector<std::string>{"http://www.example.com/a.html",
                                                "http://www.example.com/b.html"}));
  const struct {
    std::vector<std::string> args;
    std::string error;
  } bad[] = {
      {{"--page", SiteUrl("/missing.html"), "--rule", "(x)"}, "HTTP 404"},
      {{"--page", SiteUrl("/list.html"), "--rule", "(unclosed"}, "the rule was rejected"},
      {{"--page", "http://127.0.0.1:1/", "--rule", "(x)"}, "could not connect to 127.0.0.1:1"},
  };
  for (const auto& b : bad) {
    std::vector<std::string> args = b.args;
    args.push_back("--dry-run");
    const CliResult failed = Run(args);
    EXPECT_EQ(failed.code, kExitNoLinks) << b.error;
    EXPECT_NE(failed.err.find(b.error), std::string::npos) << failed.err;
  }
}

TEST_F(CliSourcesTest, PerLinkRequestIsTheWindowsByteForByte) {
  FakeBaiduApi api(100);
  Serve("/list.html", "<a href=\"/a.html\">A</a><a href=\"/b.html\">B</a>");
  // The window's fields are filled in on a fake runtime, and its collection sends each link alone.
  // These first two requests are the reference bytes.
  test::FakeRuntime rt;
  AppState state;
  rt.SetText(MainCtl::CollectUrl, SiteUrl("/list.html"));
  rt.SetText(MainCtl::CollectRule, "<a href=\"(.*?)\">");
  rt.SetText(MainCtl::MainDomain, "http://www.example.com");
  rt.SetText(MainCtl::ApiAddress, api.Api());
  rt.SetText(MainCtl::ExtraHeaders, "X-Site: 1\r\nReferer: http://www.example.com/");
  LinkPush(rt, state).CollectLinks();
  ASSERT_EQ(api.Server().RequestCount(), 2u);

  // Over kept-alive connections too, the second request on one connection included.
  api.KeepAlive();
  for (const char* connections : {"1", "2"}) {
    const CliResult r =
        Run({"--page", SiteUrl("/list.html"), "--rule", "<a href=\"(.*?)\">", "--domain",
             "http://www.example.com", "--api", api.Api(), "--db", Db(), "--force", "--connections",
             connections, "--header", "X-Site: 1", "--header", "Referer: http://www.example.com/"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
  }
  const std::vector<test::RecordedRequest> requests = api.Server().Requests();
  ASSERT_EQ(requests.size(), 6u);
  // Requests 2 and 3 come from the --connections 1 run, so they must share one connection.
  EXPECT_EQ(requests[2].connection, requests[3].connection);  // --connections 1 reused one
  EXPECT_EQ(requests[0].body, "http://www.example.com/a.html");
  EXPECT_EQ(requests[0].Header("X-Site"), "1");
  // Each run's request is matched by body to the window's request for the same link, then compared
  // as raw bytes, headers included.
  for (std::size_t i = 2; i < requests.size(); ++i) {
    // The requests of a run with two connections arrive in either order.
    const test::RecordedRequest& window =
        requests[0].body == requests[i].body ? requests[0] : requests[1];
    EXPECT_EQ(requests[i].raw, window.raw) << i;
  }
}

TEST_F(CliSourcesTest, BatchesCarryLinesAndTheApiLimitIsRefused) {
  // A quota of 10000 and 2500 links split by --batch 2000 make two requests of 2000 and 500,
  // leaving 10000 − 2500 = 7500.
  FakeBaiduApi api(10000);
  const std::string lines = LinkLines(0, 2500);
  const CliResult r =
      Run({"--links", "-", "--batch", "2000", "--api", api.Api(), "--db", Db(), "--json"}, lines);
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.Summary()["accepted"], 2500);
  EXPECT_EQ(r.Summary()["remain"], 7500);
  const std::vector<test::RecordedRequest> requests = api.Server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  // LinkLines ends every link with "\n" while each body stops without one, so both bodies rejoined
  // with "\n" and a final "\n" must give back the input exactly.
  EXPECT_EQ(requests[0].body + "\n" + requests[1].body + "\n", lines);
  EXPECT_EQ(requests[0].Header("Content-Type"), "text/plain");
  // The API itself refuses more than 2000 lines, which --batch never sends.
  const SubmitReply tooMany = SubmitRequest({.api = api.Api(), .body = LinkLines(0, 2001)});
  EXPECT_EQ(tooMany.httpStatus, 400);
  EXPECT_NE(tooMany.body.find("only 2000 urls are allowed once"), std::string::npos);
}

// The nightly run: 5,000 links, a quota of 3,000. The first run sends 3,000 and leaves 2,000 not
// sent (exit 0: the quota went to links the engine took); the next night, with a fresh quota, the
// 3,000 are skipped and the 2,000 go.
TEST_F(CliSourcesTest, NightlyRunMeetsTheQuotaAndTheNextRunSkipsWhatWasAccepted) {
  Serve("/sitemap.xml", UrlSet(0, 5000));
  {
    // Each link goes alone, so a quota of 3000 allows 3000 requests and leaves p3000 to p4999
    // unsent.
    FakeBaiduApi api(3000);
    const CliResult r =
        Run({"--sitemap", SiteUrl("/sitemap.xml"), "--api", api.Api(), "--db", Db()});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.err.find("\nnot_sent 2000 links (left for the next run (the quota is used up))\n"),
              std::string::npos);
    EXPECT_EQ(api.Server().RequestCount(), 3000u);
    EXPECT_EQ(api.AcceptedLinks(), 3000u);
    // The text summary aligns its counts in a right-hand column.
    EXPECT_NE(r.out.find("accepted                     3000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not sent                     2000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("remaining quota                 0"), std::string::npos) << r.out;
  }
  // A day later a new fake has a fresh quota, and the database still holds the 3000 accepted
  // links.
  now_ += 86400;
  FakeBaiduApi api(3000);
  const CliResult r =
      Run({"--sitemap", SiteUrl("/sitemap.xml"), "--api", api.Api(), "--db", Db(), "--json"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.Summary()["skipped"], 3000);
  EXPECT_EQ(r.Summary()["accepted"], 2000);
  EXPECT_EQ(api.Server().RequestCount(), 2000u);
  // The first link sent is the first one not taken the night before.
  EXPECT_EQ(api.Server().Requests().front().body, "http://www.example.com/p3000");
}

}  // namespace
}  // namespace quorvel::cli
