// The page check's fetching against a loopback site: redirects followed by hand and recorded,
// what each page says, robots.txt once per site, and the history's verdicts reused or asked
// again conditionally.
#include "cli/page_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "text/encoding.h"

namespace quorvel::cli {
namespace {

using test::Reply;

// pages_ and etags_ decide every reply. Both the server's handler and Serve take mutex_, so pages
// can be changed while the site runs.
class PageCheckTest : public ::testing::Test {
 protected:
  PageCheckTest()
      : site_([this](const test::RecordedRequest& r) {
          std::lock_guard lock(mutex_);
          // A request whose If-None-Match equals the tag stored for its target gets an empty 304.
          // This answer comes from etags_ alone, apart from any ETag header the page itself sends.
          if (const auto tag = etags_.find(r.target);
              tag != etags_.end() && r.Header("If-None-Match") == tag->second) {
            return Reply::Http("304 Not Modified", "");
          }
          const auto page = pages_.find(r.target);
          // Any target not served gets a 404, so a page or robots.txt that was never set up needs
          // no extra code.
          return page != pages_.end() ? page->second : Reply::Http("404 Not Found", "no");
        }) {
    dir_ = test::MakeTempDir("quorvel-page-check-");
  }
  // Stopping in the body means the handler, which reaches pages_ and etags_ through this, is not
  // left running while the members are destroyed.
  ~PageCheckTest() override {
    site_.Stop();
    std::filesystem::remove_all(dir_);
  }

  void Serve(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    pages_[path] = std::move(reply);
  }
  // Location is passed on exactly as given, so relative targets and other schemes reach the check
  // unchanged.
  void Redirect(const std::string& path, const std::string& to, int status = 301) {
    Serve(path, Reply::Http(std::to_string(status) + " Moved", "", "Location: " + to + "\r\n"));
  }
  std::string Url(const std::string& path) const { return site_.Url(path); }
  // sent and shown are the same URL, which is the key the tests later give to Find.
  Link At(const std::string& path) const { return {.sent = Url(path), .shown = Url(path)}; }
  // Counts only exact target matches among the recorded requests, to prove what was and was not
  // fetched.
  std::size_t Asked(const std::string& path) const {
    std::size_t count = 0;
    for (const test::RecordedRequest& r : site_.Requests()) count += r.target == path ? 1U : 0U;
    return count;
  }
  // The clock always returns now, so reuse ages are exact. recheck is the number of seconds a
  // stored verdict is reused, and 0 reuses none.
  PageCheck Check(History* history, std::int64_t now, std::int64_t recheck = 86400,
                  int connections = 2) {
    return PageCheck(history, {.timeoutSeconds = 10,
                               .connections = connections,
                               .recheckSeconds = recheck,
                               .now = [now] { return now; }});
  }
  // The callback returns true for every link, so nothing ends the check early.
  static void CheckAll(PageCheck& check, const std::vector<Link>& links) {
    check.Check(links, [](const Link&) { return true; });
  }

  std::mutex mutex_;
  std::map<std::string, Reply> pages_;
  std::map<std::string, std::string> etags_;
  // Must stay declared after mutex_, pages_ and etags_. Members are built in declaration order,
  // and the handler given to this member uses them.
  test::LoopbackServer site_;
  std::filesystem::path dir_;
};

// One run over eleven links, each set up for a different case: direct, one redirect, a two-step
// loop, an overlong chain, an ftp target, a header noindex, a GBK page, a Link-header canonical,
// an oversized body, a 404, and a path that robots.txt disallows.
TEST_F(PageCheckTest, FollowsRedirectsByHandAndReadsWhatEachPageSays) {
  Serve("/robots.txt", Reply::Ok("User-agent: *\nDisallow: /private\n"));
  Serve("/ok", Reply::Ok("<html><head><title>t</title></head><body>x</body></html>",
                         "ETag: \"e1\"\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n"));
  Redirect("/moved", "/ok");
  Redirect("/loop-a", "/loop-b", 302);
  Redirect("/loop-b", "/loop-a", 307);
  // Builds six redirects in a row, /chain0 to /chain6. The check follows five of them, so it asks
  // /chain5 but never /chain6, and it reports /chain6 as the final address.
  for (int i = 0; i < 6; ++i)
    Redirect("/chain" + std::to_string(i), "/chain" + std::to_string(i + 1));
  Serve("/chain6", Reply::Ok("end"));
  // The ftp target is not followed. The case is expected as redirect_nowhere with an empty final
  // address.
  Redirect("/nowhere", "ftp://example.com/x");
  Serve("/header-noindex", Reply::Ok("<p>x</p>", "X-Robots-Tag: noindex, nofollow\r\n"));
  // A GBK page: its crawler-named noindex, and a canonical address with Chinese in it.
  Serve("/gbk", Reply::Ok(Utf8ToCp936("<html><head><meta charset=\"gbk\"><title>新闻</title>"
                                      "<meta name=\"Baiduspider\" content=\"noindex\">"
                                      "<link rel=\"canonical\" href=\"/标签\"></head></html>"),
                          "Content-Type: text/html\r\n"));
  Serve("/link-header", Reply::Ok("x", "Link: </ok>; rel=\"canonical\"\r\n"));
  // A huge page: what it says comes first, and no more than the check reads is taken.
  const std::string head = "<html><head><meta name=robots content=NONE></head>";
  // 3 << 20 is 3,145,728 bytes. Content-Length promises all of them, but only head is real text.
  const std::uint64_t size = std::uint64_t{3} << 20;
  Reply huge;
  huge.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
               "\r\nConnection: close\r\n\r\n" + head;
  // fill supplies the rest of the declared length, so the reply is a complete, valid body.
  huge.fill = size - head.size();
  Serve("/huge", huge);
  const std::vector<Link> links = {At("/ok"),      At("/moved"),       At("/loop-a"),
                                   At("/chain0"),  At("/nowhere"),     At("/header-noindex"),
                                   At("/gbk"),     At("/link-header"), At("/huge"),
                                   At("/missing"), At("/private/a")};
  PageCheck check = Check(nullptr, 1000);
  CheckAll(check, links);

  const struct {
    const char* path;
    int status;
    std::string reason;
    std::string final;
    std::string canonical;
    std::string noindex;
  } expected[] = {
      {"/ok", 200, "", "", "", ""},
      {"/moved", 200, "", Url("/ok"), "", ""},
      {"/loop-a", 307, "redirect_loop", Url("/loop-a"), "", ""},
      {"/chain0", 301, "too_many_redirects", Url("/chain6"), "", ""},
      {"/nowhere", 301, "redirect_nowhere", "", "", ""},
      {"/header-noindex", 200, "", "", "", "*"},
      {"/gbk", 200, "", "", Url("/%E6%A0%87%E7%AD%BE"), "baiduspider"},
      {"/link-header", 200, "", "", Url("/ok"), ""},
      {"/huge", 200, "", "", "", "*"},
      {"/missing", 404, "", "", "", ""},
      {"/private/a", 404, "", "", "", ""},
  };
  // /private/a is still fetched and gets the server's 404. The check records robots.txt for later
  // judging rather than skipping disallowed paths.
  for (const auto& e : expected) {
    SCOPED_TRACE(e.path);
    const CheckedPage* page = check.Find(Url(e.path));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->page.status, e.status);
    EXPECT_EQ(page->page.reason, e.reason);
    EXPECT_EQ(page->page.final, e.final);
    EXPECT_EQ(page->page.canonical, e.canonical);
    EXPECT_EQ(page->page.noindex, e.noindex);
  }
  EXPECT_EQ(check.Find(Url("/ok"))->page.etag, "\"e1\"");
  EXPECT_EQ(check.Find(Url("/ok"))->page.lastModified, "Mon, 01 Jan 2024 00:00:00 GMT");
  ASSERT_NE(check.Find(Url("/ok"))->robots, nullptr);
  EXPECT_FALSE(check.Find(Url("/ok"))->robots->Allows("Baiduspider", "/private/b"));
  EXPECT_EQ(Asked("/robots.txt"), 1U);  // once for the site, over both connections
  EXPECT_EQ(Asked("/chain5"), 1U);
  EXPECT_EQ(Asked("/chain6"), 0U);  // the sixth redirect is not followed
  // Fewer fill bytes went out than were declared, so the check stopped reading before the body
  // ended.
  EXPECT_LT(site_.FillBytesSent(), std::uint64_t{3} << 20);
  // Each link counts as fetched, including the 404s and the broken redirect cases.
  EXPECT_EQ(check.Counts().fetched, links.size());
}

// Three runs share one history file. The first saves its verdict. The second, just under a day
// later, reuses it with no request at all. The third, with recheck 0, asks again with the stored
// ETag and keeps the verdict on a 304.
TEST_F(PageCheckTest, AFreshVerdictIsReusedAndAnOlderOneAskedConditionally) {
  Serve("/robots.txt", Reply::Ok("User-agent: *\nAllow: /\n"));
  Serve("/ok", Reply::Ok("<p>x</p>", "ETag: \"v1\"\r\n"));
  etags_["/ok"] = "\"v1\"";
  std::string error;
  const auto history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history) << error;
  const std::int64_t day = 86400;
  {
    PageCheck first = Check(history.get(), 10 * day);
    ASSERT_TRUE(first.Load(error)) << error;
    CheckAll(first, {At("/ok")});
    ASSERT_TRUE(first.Save(error)) << error;
  }
  // The first run made two requests: robots.txt and /ok.
  ASSERT_EQ(site_.RequestCount(), 2U);
  {
    // Younger than a day: nothing asked, robots.txt included.
    PageCheck second = Check(history.get(), 10 * day + day - 1);
    ASSERT_TRUE(second.Load(error)) << error;
    CheckAll(second, {At("/ok")});
    EXPECT_EQ(second.Counts().reused, 1U);
    EXPECT_EQ(second.Find(Url("/ok"))->page.etag, "\"v1\"");
    EXPECT_TRUE(second.Find(Url("/ok"))->robots->Allows("*", "/ok"));
    ASSERT_TRUE(second.Save(error)) << error;
  }
  // Still two, so the second run asked for nothing.
  EXPECT_EQ(site_.RequestCount(), 2U);
  {
    // With no reuse at all, the page is asked with its validator and the 304 keeps the verdict.
    PageCheck third = Check(history.get(), 10 * day + 1, 0);
    ASSERT_TRUE(third.Load(error)) << error;
    CheckAll(third, {At("/ok")});
    EXPECT_EQ(third.Counts().notModified, 1U);
    EXPECT_EQ(third.Find(Url("/ok"))->page.status, 200);
    // The kept verdict takes the third run's time, ten days plus one second.
    EXPECT_EQ(third.Find(Url("/ok"))->page.time, 10 * day + 1);
  }
  // The page and its robots.txt, each once more.
  const std::vector<test::RecordedRequest> asked = site_.Requests();
  // Four requests in all: the first run's pair, then robots.txt and /ok again from the third run.
  ASSERT_EQ(asked.size(), 4U);
  EXPECT_EQ(Asked("/ok"), 2U);
  // The first recorded request comes from the first run, before any validator was stored.
  EXPECT_FALSE(asked[0].HasHeader("If-None-Match"));
  // From index 2 on are the third run's requests. Only the one for /ok must carry the stored tag.
  for (std::size_t i = 2; i < asked.size(); ++i) {
    if (asked[i].target == "/ok") {
      EXPECT_EQ(asked[i].Header("If-None-Match"), "\"v1\"");
    }
  }
}

// A 503 robots.txt shuts every crawler out for that run, but the verdict is not saved. A 404
// robots.txt allows every path instead.
TEST_F(PageCheckTest, AServerErrorRobotsTxtKeepsCrawlersOutForThisRunOnly) {
  Serve("/robots.txt", Reply::Http("503 Service Unavailable", ""));
  Serve("/a", Reply::Ok("a"));
  std::string error;
  const auto history = History::Open((dir_ / "h.db").string(), error);
  ASSERT_TRUE(history) << error;
  // The runs are one second apart, well inside the default 86400-second reuse window, yet
  // robots.txt is asked both times.
  for (int run = 0; run < 2; ++run) {
    PageCheck check = Check(history.get(), 1000 + run);
    ASSERT_TRUE(check.Load(error)) << error;
    CheckAll(check, {At("/a")});
    ASSERT_TRUE(check.Save(error)) << error;
    EXPECT_FALSE(check.Find(Url("/a"))->robots->Allows("Googlebot", "/a"));
  }
  EXPECT_EQ(Asked("/robots.txt"), 2U);  // not remembered: asked again by the next run
  // A 404 robots.txt allows everything.
  Serve("/robots.txt", Reply::Http("404 Not Found", ""));
  PageCheck check = Check(nullptr, 5000);
  CheckAll(check, {At("/a")});
  EXPECT_TRUE(check.Find(Url("/a"))->robots->Allows("Googlebot", "/a"));
}

// The callback is asked once per link handed out. seen goes 1, 2, 3, and the third call returns
// false, so no fourth call follows. Three pages are fetched and links[3] has no result.
TEST_F(PageCheckTest, EnoughStopsHandingOutPagesAndAStopAsksForNone) {
  std::vector<Link> links;
  for (int i = 0; i < 20; ++i) {
    Serve("/p" + std::to_string(i), Reply::Ok("x"));
    links.push_back(At("/p" + std::to_string(i)));
  }
  // A single connection, so the counts do not depend on parallel fetches.
  PageCheck check = Check(nullptr, 1000, 86400, 1);
  std::size_t seen = 0;
  check.Check(links, [&](const Link&) { return ++seen < 3; });
  EXPECT_EQ(seen, 3U);
  EXPECT_EQ(check.Counts().fetched, 3U);
  EXPECT_EQ(check.Find(links[3].shown), nullptr);
  RunStop stop;
  stop.Request(StopCause::Terminate);
  // The stop is requested before Check is called, so no link is fetched, as links[0] shows.
  PageCheck stopped(nullptr, {.now = [] { return std::int64_t{1000}; }, .stop = &stop});
  CheckAll(stopped, links);
  EXPECT_EQ(stopped.Find(links[0].shown), nullptr);
}

}  // namespace
}  // namespace quorvel::cli
