#include "cli/cli_fixture.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "cli/push_args.h"
#include "support/temp_dir.h"

namespace quorvel::cli {

namespace fs = std::filesystem;

std::vector<nlohmann::json> CliResult::Links() const {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(json.is_object()) << line;
    if (json.is_object() && !json.contains("summary")) lines.push_back(json);
  }
  return lines;
}

nlohmann::json CliResult::Summary() const {
  const std::size_t start = out.rfind("{\"summary\"");
  if (start == std::string::npos) return nullptr;
  return nlohmann::json::parse(out.substr(start), nullptr, false)["summary"];
}

std::vector<nlohmann::json> CliResult::Summaries() const {
  std::vector<nlohmann::json> summaries;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_object() && json.contains("summary")) summaries.push_back(json["summary"]);
  }
  return summaries;
}

std::map<std::string, std::vector<std::string>> CliResult::OutcomesByEngine() const {
  std::map<std::string, std::vector<std::string>> byEngine;
  for (const nlohmann::json& link : Links()) byEngine[link["engine"]].push_back(link["outcome"]);
  return byEngine;
}

std::vector<std::string> CliResult::Outcomes() const {
  std::vector<std::string> outcomes;
  for (const nlohmann::json& link : Links()) outcomes.push_back(link["outcome"]);
  return outcomes;
}

CliTest::CliTest()
    : site_([this](const test::RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const bool keyFile = r.target.starts_with("/key-files/");
        if (keyFile) keyFilesAsked_.push_back(r.target.substr(11));
        if (const auto tag = etags_.find(r.target);
            tag != etags_.end() && r.Header("If-None-Match") == tag->second) {
          return test::Reply::Http("304 Not Modified", "", "ETag: " + tag->second + "\r\n");
        }
        const auto it = pages_.find(r.target);
        if (it != pages_.end()) return it->second;
        if (keyFile) return test::Reply::Ok(siteKey_ + "\r\n");
        return test::Reply::Http("404 Not Found", "missing");
      }) {
  // A folder of its own: the same test may run in another build's suite at the same time.
  dir_ = test::MakeTempDir("quorvel-cli-");
  if (dir_.empty()) throw std::runtime_error("no temporary folder");
}

CliTest::~CliTest() {
  site_.Stop();
  fs::remove_all(dir_);
}

CliResult CliTest::Run(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  CliResult result;
  std::mutex sleepMutex;  // the sending threads sleep
  CliContext context{
      .in = in,
      .out = out,
      .err = err,
      .errIsTerminal = terminal_,
      .executableDir = dir_,
      .environment = [this](const char* name) -> std::optional<std::string> {
        const auto it = env_.find(name);
        return it == env_.end() ? std::nullopt : std::optional<std::string>(it->second);
      },
      .now = [this] { return now_; },
      .sleep =
          [&result, &sleepMutex](std::chrono::milliseconds wait) {
            std::lock_guard lock(sleepMutex);
            result.sleeps.push_back(wait);
          },
      .stop = stop_,
      .language = language_,
      .zoneAt = zoneAt_,
      .logBegun = [this, &err] { logBegunAt_.push_back(err.str().size()); },
  };
  if (keyFilesOnSite_) {
    context.keyFileAddress = [this](const std::string& url) { return site_.Url(KeyFilePath(url)); };
  }
  result.code = RunCli(pageCheck_ ? args : WithoutPageCheck(args), context);
  result.out = out.str();
  result.err = err.str();
  return result;
}

void CliTest::Serve(const std::string& path, const std::string& body, int status) {
  std::lock_guard lock(mutex_);
  pages_[path] =
      test::Reply::Http(std::to_string(status) + (status == 200 ? " OK" : " Error"), body);
}

void CliTest::ServeReply(const std::string& path, test::Reply reply) {
  std::lock_guard lock(mutex_);
  pages_[path] = std::move(reply);
}

void CliTest::ServeWithETag(const std::string& path, const std::string& body,
                            const std::string& etag) {
  std::lock_guard lock(mutex_);
  pages_[path] = test::Reply::Ok(body, "ETag: " + etag + "\r\n");
  etags_[path] = etag;
}

std::string CliTest::File(const std::string& name, const std::string& content) const {
  const fs::path path = dir_ / name;
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

std::vector<AttemptRecord> CliTest::HistoryRows(const std::string& db) {
  std::string error;
  std::vector<AttemptRecord> rows;
  const std::unique_ptr<History> history = History::Open(db, error);
  EXPECT_TRUE(history && history->ForEach(
                             [&](const AttemptRecord& a) {
                               rows.push_back(a);
                               return true;
                             },
                             error))
      << error;
  return rows;
}

std::vector<std::string> CliTest::KeyFilesAsked() const {
  std::lock_guard lock(mutex_);
  return keyFilesAsked_;
}

void CliTest::ClearKeyFilesAsked() {
  std::lock_guard lock(mutex_);
  keyFilesAsked_.clear();
}

std::string LinkLines(int from, int to) {
  std::string lines;
  for (int i = from; i < to; ++i) lines += "http://www.example.com/p" + std::to_string(i) + "\n";
  return lines;
}

}  // namespace quorvel::cli
