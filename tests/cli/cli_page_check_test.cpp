// The page check in a whole run: a loopback site with a page of every kind, a Baidu API with a
// small quota; only pages the engine can index are sent, each skipped one says why (text, --json,
// the history), and later runs reuse fresh verdicts or ask again conditionally.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>

#include "cli/cli_fixture.h"
#include "text/encoding.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::Reply;

class CliPageCheckTest : public CliTest {
 protected:
  CliPageCheckTest() {
    pageCheck_ = true;
    const std::string root = SiteUrl("/");
    host_ = root.substr(7, root.size() - 8);  // "127.0.0.1:port"
    elsewhere_ = "http://localhost:" + host_.substr(host_.find(':') + 1);
  }

  std::string At(const std::string& path) const { return SiteUrl(path); }

  // The page verdicts the history keeps: link → reason.
  std::map<std::string, std::string> Verdicts() const {
    std::string error;
    const auto history = History::Open(Db(), error);
    std::map<std::string, std::string> verdicts;
    if (!history) {
      ADD_FAILURE() << error;
      return verdicts;
    }
    EXPECT_TRUE(history->ForEachPageVerdict(
        [&](const PageVerdictRecord& v) { return verdicts[v.link] = v.reason, true; }, error))
        << error;
    return verdicts;
  }

  std::string host_;       // the site's host and port
  std::string elsewhere_;  // the same server under another host name: another site
};

TEST_F(CliPageCheckTest, OnlyIndexablePagesAreSentAndEverySkippedOneSaysWhy) {
  Serve("/robots.txt", "User-agent: Baiduspider\nDisallow: /private/\n");
  for (const char* page : {"/a", "/b", "/e", "/f", "/g", "/h", "/i", "/j", "/k", "/l"}) {
    Serve(page, "<html><head><title>page</title></head><body>text</body></html>");
  }
  ServeReply("/old", Reply::Http("301 Moved Permanently", "", "Location: /b\r\n"));
  ServeReply("/old2", Reply::Http("302 Found", "", "Location: " + At("/b") + "\r\n"));
  ServeReply("/away",
             Reply::Http("301 Moved Permanently", "", "Location: " + elsewhere_ + "/a\r\n"));
  Serve("/c", "<p>on the site, under another host name</p>");
  ServeWithETag("/private/d", "<p>kept from Baidu</p>", "\"d1\"");
  ServeReply("/hidden", Reply::Ok("<p>x</p>", "X-Robots-Tag: noindex\r\n"));
  Serve("/gbk", Utf8ToCp936("<html><head><meta http-equiv=\"Content-Type\" "
                            "content=\"text/html; charset=gb2312\"><title>新闻</title>"
                            "<meta name=\"robots\" content=\"noindex,follow\"></head></html>"));
  ServeWithETag("/copy", "<html><head><link rel=\"canonical\" href=\"/a\"></head></html>",
                "\"c1\"");
  const std::vector<std::string> links = {
      At("/a"),      At("/gone"), At("/old"),  At("/old2"), elsewhere_ + "/c", At("/private/d"),
      At("/hidden"), At("/gbk"),  At("/copy"), At("/e"),    At("/away"),       At("/f"),
      At("/g"),      At("/h"),    At("/i"),    At("/j"),    At("/k"),          At("/l")};
  std::string lines;
  for (const std::string& link : links) lines += link + "\n";
  const std::string file = File("links.txt", lines);
  // Room for the ten indexable pages and one more: nine others would have taken it.
  FakeBaiduApi api(11, host_);
  const std::vector<std::string> push = {"--links", file, "--api",         api.Api(),
                                         "--db",    Db(), "--connections", "3"};

  // A dry run shows the verdicts and keeps nothing.
  std::vector<std::string> dry = push;
  dry.insert(dry.end(), {"--dry-run", "--json"});
  const CliResult preview = Run(dry);
  EXPECT_EQ(preview.Summary()["would_send"], 10) << preview.err;
  EXPECT_EQ(api.Server().RequestCount(), 0U);

  std::vector<std::string> json = push;
  json.push_back("--json");
  const CliResult first = Run(json);
  ASSERT_EQ(first.code, 0) << first.err << first.out;
  const std::vector<std::string> sent = {At("/a"), At("/b"), At("/e"), At("/f"), At("/g"),
                                         At("/h"), At("/i"), At("/j"), At("/k"), At("/l")};
  // In the links' order, /b in the place of /old, nothing twice (the API sees them as the three
  // connections bring them).
  std::vector<std::string> accepted;
  for (const nlohmann::json& line : first.Links()) {
    if (line["outcome"] == "accepted") accepted.push_back(line["link"]);
  }
  EXPECT_EQ(accepted, sent);
  std::multiset<std::string> received;
  for (const test::RecordedRequest& r : api.Server().Requests()) received.insert(r.body);
  EXPECT_EQ(received, std::multiset<std::string>(sent.begin(), sent.end()));
  const std::map<std::string, std::string> skipped = {
      {At("/gone"), "http_status"},      {At("/old"), "redirect"},     {At("/old2"), "redirect"},
      {elsewhere_ + "/c", "other_site"}, {At("/private/d"), "robots"}, {At("/hidden"), "noindex"},
      {At("/gbk"), "noindex"},           {At("/copy"), "canonical"},   {At("/away"), "redirect"}};
  std::map<std::string, std::string> told;
  for (const nlohmann::json& line : first.Links()) {
    if (line["outcome"] == "skipped") told[line["link"]] = line["reason"];
    if (line["link"] == At("/old")) {
      EXPECT_NE(line["message"].get<std::string>().find(At("/b")), std::string::npos);
    }
    if (line["link"] == elsewhere_ + "/c") {
      EXPECT_NE(line["message"].get<std::string>().find("http://" + host_), std::string::npos);
    }
  }
  EXPECT_EQ(told, skipped);
  const nlohmann::json check = first.Summary()["page_check"];
  EXPECT_EQ(check["http_status"], 1);
  EXPECT_EQ(check["redirect"], 3);
  EXPECT_EQ(check["other_site"], 1);
  EXPECT_EQ(check["robots"], 1);
  EXPECT_EQ(check["noindex"], 2);
  EXPECT_EQ(check["canonical"], 1);
  EXPECT_EQ(first.Summary()["accepted"], 10);
  EXPECT_EQ(first.Summary()["skipped"], 0);
  std::map<std::string, std::string> kept = Verdicts();
  for (const auto& [link, reason] : skipped) EXPECT_EQ(kept[link], reason) << link;
  EXPECT_EQ(kept[At("/a")], "");

  // The same day: every verdict is fresh, no page is asked for, and the words say why.
  const std::size_t asked = SiteRequests().size();
  language_ = Language::Chinese;
  const CliResult second = Run(push);
  language_ = Language::English;
  EXPECT_EQ(second.code, 0) << second.err << second.out;
  EXPECT_EQ(SiteRequests().size(), asked);
  EXPECT_NE(second.err.find("skipped " + At("/gone") + " (页面返回 404，不是 200)"),
            std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find("robots.txt 禁止 Baiduspider 抓取该页面"), std::string::npos);
  EXPECT_EQ(api.Server().RequestCount(), sent.size());

  // Asked again at once: conditionally where the page gave a validator.
  std::vector<std::string> recheck = json;
  recheck.insert(recheck.end(), {"--recheck-pages", "0"});
  const CliResult third = Run(recheck);
  EXPECT_EQ(third.Summary()["page_check"]["not_modified"], 2) << third.out;
  EXPECT_EQ(third.Summary()["page_check"]["reused"], 0);
  std::size_t conditional = 0;
  for (const test::RecordedRequest& r : SiteRequests()) {
    conditional += r.HasHeader("If-None-Match") ? 1U : 0U;
  }
  EXPECT_EQ(conditional, 2U);
  EXPECT_EQ(third.Summary()["page_check"]["robots"], 1);
}

TEST_F(CliPageCheckTest, ASkippedPageNeverCountsAgainstMax) {
  Serve("/robots.txt", "", 404);
  for (const char* page : {"/1", "/3", "/4"}) Serve(page, "<p>x</p>");
  const std::string file =
      File("links.txt", At("/1") + "\n" + At("/2") + "\n" + At("/3") + "\n" + At("/4") + "\n");
  FakeBaiduApi api(100, host_);
  const CliResult r = Run({"--links", file, "--api", api.Api(), "--db", Db(), "--json", "--max",
                           "2", "--connections", "1"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::map<std::string, std::string> outcomes;
  for (const nlohmann::json& line : r.Links()) outcomes[line["link"]] = line["outcome"];
  EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{At("/1"), "accepted"},
                                                          {At("/2"), "skipped"},
                                                          {At("/3"), "accepted"},
                                                          {At("/4"), "not_sent"}}));
  // /4 was not needed to fill the run: it was not fetched either.
  for (const test::RecordedRequest& request : SiteRequests()) EXPECT_NE(request.target, "/4");
  // Without the check, the missing page goes out like any other.
  const CliResult unchecked = Run(
      {"--links", file, "--api", api.Api(), "--db", Db(), "--json", "--no-page-check", "--force"});
  EXPECT_EQ(unchecked.Summary()["accepted"], 4);
  EXPECT_FALSE(unchecked.Summary().contains("page_check"));
}

}  // namespace
}  // namespace quorvel::cli
