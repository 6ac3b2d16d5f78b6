#pragma once
// The command line of quorvel-push.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/send_order.h"

namespace quorvel::cli {

enum class Command { Push, History, IndexNowKey, Help, Version };

// The help's groups of options, in their order.
enum class Section {
  Settings,
  IndexNow,
  Google,
  Bing,
  Sources,
  Submission,
  Order,
  HistorySection,
  Output
};

struct CliOptions {
  Command command = Command::Push;
  std::optional<std::string> config;  // an info.ini
  std::optional<std::string> page;
  std::optional<std::string> rule;
  std::optional<std::string> domain;
  std::vector<std::string> sitemaps;
  std::vector<std::string> linkFiles;  // "-": standard input
  std::optional<std::string> api;      // "none": no link-submission API in this run
  std::vector<std::string> headers;    // extra request header lines
  int batch = 0;                       // 0: one request per link
  std::optional<std::string> db;
  int resubmitAfterDays = 7;
  bool force = false;
  SendOrder order = SendOrder::Newest;
  int max = 0;  // links per engine and run; 0: no limit
  bool dryRun = false;
  bool json = false;
  bool quota = false;
  int timeoutSeconds = 30;  // per wait for a server, as long as the request client waits unasked
  int retries = 3;
  int connections = 2;  // kept-alive connections, as many requests at once per link
  std::optional<std::chrono::seconds> deadline;  // no request starts after this long
  std::optional<std::string> indexNowKey;
  std::optional<std::string> indexNowKeyLocation;
  std::optional<std::string> indexNowEndpoint;
  std::optional<std::string> googleKey;  // the service account's JSON key file
  std::optional<std::string> googleEndpoint;
  std::optional<std::string> bingKey;
  std::optional<std::string> bingEndpoint;
  std::optional<std::string> caFile;  // certificates trusted besides the system's (tests)
  std::optional<std::string> proxy;   // every request of the run goes through it
  bool csv = false;                   // history
};

struct ParsedCommandLine {
  CliOptions options;
  std::string error;  // empty when the line was understood
};

// `args` without the program name.
ParsedCommandLine ParseCommandLine(std::span<const std::string> args);

// The help of each command is made from the same table the parser reads.
std::string HelpText();
std::string HistoryHelpText();
std::string IndexNowKeyHelpText();
// Every option the parser takes for `command` (Push, History or IndexNowKey).
std::vector<std::string> OptionNames(Command command);

}  // namespace quorvel::cli
