#pragma once
// The command line of quorvel-push.
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/send_order.h"
#include "engines/engine_description.h"

namespace quorvel::cli {

enum class Command { Push, Status, History, Report, IndexNowKey, Help, Version };

// The help's groups of options, in their order; the engines' sections follow Settings.
enum class Section { Settings, Sources, Submission, Order, HistorySection, Output };

// The wide members first, then the numbers, then the switches: no padding between them.
struct CliOptions {
  std::optional<std::string> config;  // an info.ini
  std::optional<std::string> page;
  std::optional<std::string> rule;
  std::optional<std::string> domain;
  std::vector<std::string> sitemaps;
  std::vector<std::string> linkFiles;    // "-": standard input
  std::optional<std::string> sitesFile;  // --sites: many sites, one section each
  std::optional<std::string> siteName;   // --site: only this section of it
  std::optional<std::string> db;
  std::map<std::string, int> engineMax;          // --max ENGINE=N: that engine's instead
  std::optional<std::chrono::seconds> deadline;  // no request starts after this long
  // A page's verdict younger than this is taken from the history without asking the server.
  std::chrono::seconds recheckPages{86400};
  GivenEngineOptions engineOptions;   // the engines' own options (engine_table.h), as given
  std::optional<std::string> caFile;  // certificates trusted besides the system's (tests)
  std::optional<std::string> proxy;   // every request of the run goes through it ("direct": none)
  std::map<std::string, std::string> engineProxies;  // --proxy ENGINE=URL: that engine's requests
  // report
  std::optional<std::string> reportHtml;  // the page to write
  std::optional<std::string> reportCsv;   // the folder of its CSV files

  Command command = Command::Push;
  int batch = 0;  // 0: one request per link
  int resubmitAfterDays = 7;
  SendOrder order = SendOrder::Newest;
  int max = 0;                // links per engine and run; 0: no limit
  int recheckAfterDays = 14;  // accepted this long ago and still not indexed: sent before re-sends
  int timeoutSeconds = 30;    // per wait for a server, as long as the request client waits unasked
  int retries = 3;
  int connections = 2;  // kept-alive connections, as many requests at once per link
  int reportDays = 30;  // report: local days, today included

  bool force = false;
  bool fromHistory = false;  // status: the history's links instead of the sources'
  // Each page is fetched before an engine gets it, and one no engine can index is not sent.
  bool pageCheck = true;
  bool dryRun = false;
  bool json = false;
  bool quota = false;
  bool csv = false;  // history
};

// The --max of `engine`: its own, else the run's (0: no limit).
int MaxFor(const CliOptions& options, const std::string& engine);

struct ParsedCommandLine {
  CliOptions options;
  std::string error;  // empty when the line was understood
};

// `args` without the program name.
ParsedCommandLine ParseCommandLine(std::span<const std::string> args);

// The help of each command is made from the same table the parser reads.
std::string HelpText();
std::string HistoryHelpText();
std::string StatusHelpText();
std::string ReportHelpText();
std::string IndexNowKeyHelpText();
// Every option the parser takes for `command` (Push, Status, History, Report or IndexNowKey).
std::vector<std::string> OptionNames(Command command);
// The option (any command's) is followed by a value.
bool OptionTakesValue(std::string_view name);

}  // namespace quorvel::cli
