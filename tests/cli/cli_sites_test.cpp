// Many sites in one run: one section each, the command line's options for all, one history;
// every site's own summaries, a total, and the worst exit code; a site that fails leaves the
// others their turn; secrets in a file others can read stop the run before anything is sent.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_fixture.h"
#include "cli/fake_bing.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using test::FakeBing;
using test::kBingKey;

class CliSitesTest : public CliTest {
 protected:
  // A sites file only its owner may read.
  std::string SitesFile(const std::string& text) {
    const std::string path = File("sites.ini", text);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path;
  }
};

TEST_F(CliSitesTest, EverySiteHasItsSummaryAndTheRunTheWorstCode) {
  // blog and shop are separate Baidu fakes, and news pushes to Bing with the key taken from the
  // variable its section names.
  FakeBaiduApi blog(100);
  FakeBaiduApi shop(100);
  FakeBing bing({{"http://www.example.com", 10}});
  env_["NEWS_BING_KEY"] = kBingKey;
  const std::string links = File("links.txt", LinkLines(0, 2));
  // The links line before any section applies to all three sites. [blog] caps Baidu at one link
  // and uses no proxy, [shop] uses a token its fake refuses, and [news] turns Baidu off and uses
  // Bing.
  const std::string sites = SitesFile("links = " + links +
                                      "\n"
                                      "[blog]\n"
                                      "api = " +
                                      blog.Api() +
                                      "\n"
                                      "max.baidu = 1\n"
                                      "proxy.baidu = direct\n"
                                      "[shop]\n"
                                      "; a token the API refuses\n"
                                      "api = " +
                                      shop.Api("wrong") +
                                      "\n"
                                      "[news]\n"
                                      "api = none\n"
                                      "bing-key-env = NEWS_BING_KEY\n"
                                      "bing-endpoint = " +
                                      bing.Endpoint() + "\n");
  // The command line has no --links: every section reads the shared links file.
  const CliResult r = Run({"--sites", sites, "--db", Db(), "--json"});
  std::map<std::string, std::vector<nlohmann::json>> bySite;
  nlohmann::json total;
  // With --json each output line is one object: the total, a site's summary, or a per-link line
  // that carries its site.
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         std::istringstream in(r.out);
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }()) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j.contains("total")) {
      total = j["total"];
    } else if (j.contains("summary")) {
      bySite[j["summary"]["site"]].push_back(j["summary"]);
    } else {
      EXPECT_TRUE(j.contains("site")) << line;
    }
  }
  // Three sections give three summaries, even with one site failing.
  ASSERT_EQ(bySite.size(), 3U) << r.out << r.err;
  const nlohmann::json& blogSummary = bySite["blog"].at(0);
  EXPECT_EQ(blogSummary["accepted"], 1);
  EXPECT_EQ(blogSummary["not_sent"], 1);  // its own --max
  EXPECT_EQ(blogSummary["proxy"], "direct");
  EXPECT_EQ(blogSummary["engine_site"], "127.0.0.1/urls?site=www.example.com");
  EXPECT_EQ(bySite["shop"].at(0)["accepted"], 0);
  // The shop's failure gives the worst code, and both the total and the process exit with it.
  const int shopCode = bySite["shop"].at(0)["exit_code"];
  EXPECT_GT(shopCode, 0);
  EXPECT_EQ(bySite["news"].at(0)["engine"], "bing");
  EXPECT_EQ(bySite["news"].at(0)["accepted"], 2);
  EXPECT_EQ(total["sites"], 3);
  // The total is the sum of all sites: 1 from blog, 0 from shop and 2 from news make 3.
  EXPECT_EQ(total["accepted"], 3);
  EXPECT_EQ(total["exit_code"], shopCode);
  EXPECT_EQ(r.code, shopCode);
  EXPECT_EQ(blog.AcceptedLinks(), 1U);
  // One history for all.
  EXPECT_EQ(HistoryRows(Db()).size(), 1U + 1U + 2U);

  // One site alone, and a site the file does not have.
  const CliResult one = Run({"--sites", sites, "--site", "blog", "--db", Db(), "--json"});
  // With --site only [blog] runs, so the shop's failure plays no part in the exit code.
  EXPECT_EQ(one.code, 0) << one.err;
  EXPECT_EQ(one.out.find("\"shop\""), std::string::npos);
  // Naming a section the file lacks is a usage error.
  const CliResult none = Run({"--sites", sites, "--site", "forum", "--db", Db()});
  EXPECT_EQ(none.code, kExitUsage);
  EXPECT_NE(none.err.find("has no site [forum]"), std::string::npos) << none.err;
}

TEST_F(CliSitesTest, ASiteThatCannotRunLeavesTheOthersTheirTurn) {
  FakeBaiduApi api(100);
  const std::string sites = SitesFile("[bad]\nbogus = 1\n[good]\napi = " + api.Api() +
                                      "\nlinks = " + File("l.txt", LinkLines(0, 1)) + "\n");
  // The run still exits with [bad]'s usage error, but [good] has already sent its one link.
  const CliResult r = Run({"--sites", sites, "--db", Db()});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("[bad] line 2: no option is called --bogus"), std::string::npos) << r.err;
  EXPECT_EQ(api.AcceptedLinks(), 1U);
  // Text: each site's tables under its name, then the total.
  EXPECT_NE(r.out.find("[bad]\n[good]\n"), std::string::npos) << r.out;
  // The total counts both sections, including the one that could not run.
  EXPECT_NE(r.out.find("total (2 sites)"), std::string::npos) << r.out;
}

#ifndef _WIN32
// Adding group read makes the file readable by others, which stops the whole run before any
// request.
TEST_F(CliSitesTest, SecretsInAFileOthersCanReadSendNothing) {
  FakeBaiduApi api(100);
  const std::string text =
      "[a]\napi = " + api.Api() + "\nlinks = " + File("l.txt", LinkLines(0, 1)) + "\n";
  const std::string sites = SitesFile(text);
  std::filesystem::permissions(sites, std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  const CliResult r = Run({"--sites", sites, "--db", Db()});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("holds secrets (api) and other users can read it: run chmod 600 " + sites),
            std::string::npos)
      << r.err;
  EXPECT_EQ(api.Server().RequestCount(), 0U);
  // The same values from the environment are no secret written down.
  env_["A_API"] = api.Api();
  const std::string fromEnvironment =
      File("env.ini", "[a]\napi-env = A_API\nlinks = " + File("l.txt", LinkLines(0, 1)) + "\n");
  EXPECT_EQ(Run({"--sites", fromEnvironment, "--db", Db()}).code, 0);
  // The refused run sent nothing, so this one link is the only one the fake took.
  EXPECT_EQ(api.AcceptedLinks(), 1U);
}
#endif

}  // namespace
}  // namespace quorvel::cli
