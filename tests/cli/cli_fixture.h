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
  std::vector<std::string> Outcomes() const;
};

class CliTest : public ::testing::Test {
 protected:
  CliTest();
  ~CliTest() override;

  CliResult Run(const std::vector<std::string>& args, const std::string& input = "");
  // Serves `body` at `path` of the site server.
  void Serve(const std::string& path, const std::string& body, int status = 200);
  std::string SiteUrl(const std::string& path) const { return site_.Url(path); }
  std::string Db() const { return (dir_ / "history.db").string(); }
  // A file in the test's folder.
  std::string File(const std::string& name, const std::string& content) const;

  std::filesystem::path dir_;
  std::map<std::string, std::string> env_;
  std::int64_t now_ = 1'700'000'000;
  bool terminal_ = false;  // stderr is a terminal
  RunStop* stop_ = nullptr;
  Language language_ = Language::English;
  // The machine's zone as the runs see it: China's, whatever the test machine's is.
  std::function<ZoneAt(std::int64_t)> zoneAt_ = [](std::int64_t) {
    return ZoneAt{.offsetSeconds = 8 * 3600, .name = "CST"};
  };

 private:
  mutable std::mutex mutex_;
  std::map<std::string, test::Reply> pages_;
  test::LoopbackServer site_;
};

// "http://www.example.com/p<i>" for i in [from, to), one per line.
std::string LinkLines(int from, int to);

}  // namespace quorvel::cli
