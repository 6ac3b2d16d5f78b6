#pragma once
// Runs quorvel-push in-process against loopback servers: a site (pages, sitemaps, feeds) and the
// fake API. Standard input, output, environment, clock and sleeps are the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/fake_baidu_api.h"
#include "history/history.h"
#include "support/loopback_server.h"

namespace quorvel::cli {

struct CliResult {
  int code = -1;
  std::string out;
  std::string err;
  std::vector<std::chrono::milliseconds> sleeps;

  // The --json lines: every link object, then the summary.
  std::vector<nlohmann::json> Links() const;
  nlohmann::json Summary() const;
  std::vector<nlohmann::json> Summaries() const;  // one per engine, in order
  std::map<std::string, std::vector<std::string>> OutcomesByEngine() const;
  std::vector<std::string> Outcomes() const;
};

class CliTest : public ::testing::Test {
 protected:
  CliTest();
  ~CliTest() override;

  CliResult Run(const std::vector<std::string>& args, const std::string& input = "");
  // Serves `body` at `path` of the site server.
  void Serve(const std::string& path, const std::string& body, int status = 200);
  void ServeReply(const std::string& path, test::Reply reply);
  // Serves `body` at `path` with this ETag; a request that names it gets 304.
  void ServeWithETag(const std::string& path, const std::string& body, const std::string& etag);
  // The site server's requests so far.
  std::vector<test::RecordedRequest> SiteRequests() const { return site_.Requests(); }
  std::string SiteUrl(const std::string& path) const { return site_.Url(path); }
  std::string Db() const { return (dir_ / "history.db").string(); }
  // A file in the test's folder.
  std::string File(const std::string& name, const std::string& content) const;
  // Every row of the history database at `db`, oldest first.
  static std::vector<AttemptRecord> HistoryRows(const std::string& db);

  std::filesystem::path dir_;
  std::map<std::string, std::string> env_;
  std::int64_t now_ = 1'700'000'000;
  // Every site's IndexNow key file is fetched from the site server, at "/key-files/<its address>",
  // where it holds `siteKey_` unless a test serves something else there. Clear `keyFilesOnSite_`
  // to fetch key files from their own addresses.
  std::string siteKey_ = "0123456789abcdef0123456789abcdef";
  bool keyFilesOnSite_ = true;
  std::string KeyFilePath(const std::string& keyFileUrl) const {
    return "/key-files/" + keyFileUrl;
  }
  std::vector<std::string> KeyFilesAsked() const;
  void ClearKeyFilesAsked();
  bool terminal_ = false;  // stderr is a terminal
  // How much of stderr was written each time the run said its log had begun.
  std::vector<std::size_t> logBegunAt_;
  RunStop* stop_ = nullptr;
  bool pageCheck_ = false;  // a push checks its pages first (the links must be on the site server)
  Language language_ = Language::English;
  // The machine's zone as the runs see it: China's, whatever the test machine's is.
  std::function<ZoneAt(std::int64_t)> zoneAt_ = [](std::int64_t) {
    return ZoneAt{.offsetSeconds = 8 * 3600, .name = "CST"};
  };

 private:
  mutable std::mutex mutex_;
  std::map<std::string, test::Reply> pages_;
  std::map<std::string, std::string> etags_;  // by path
  std::vector<std::string> keyFilesAsked_;
  test::LoopbackServer site_;
};

// "http://www.example.com/p<i>" for i in [from, to), one per line.
std::string LinkLines(int from, int to);

}  // namespace quorvel::cli
