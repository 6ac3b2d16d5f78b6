#include "cli/cli_options.h"

#include <charconv>
#include <functional>

#include "cli/order_messages.h"
#include "cli/run_stop.h"
#include "engines/baidu/baidu_target.h"
#include "engines/engine_table.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

constexpr int kMaxConnections = 64;

struct Number {
  int min;
  int max;
};

std::optional<int> ParseNumber(const std::string& text, Number range) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < range.min ||
      value > range.max) {
    return std::nullopt;
  }
  return value;
}

enum CommandMask : unsigned { kPush = 1, kHistory = 2, kKey = 4 };

using Apply = std::function<std::string(CliOptions&, const std::string&)>;  // error, or empty

struct OptionSpec {
  const char* name;
  const char* argument;  // what the value is called in the help; nullptr: the option takes none
  Section section;
  unsigned commands;  // CommandMask: where the option is allowed
  MessageKey help;    // lines after the first start the help's second column
  Apply apply;
  const EngineDescription* engine = nullptr;  // an engine's own option: its section, not `section`
};

Apply NumberInto(int CliOptions::*field, const char* name, Number range) {
  return [field, name, range](CliOptions& o, const std::string& value) -> std::string {
    const std::optional<int> n = ParseNumber(value, range);
    if (!n) {
      return Tr("{} wants a whole number from {} to {}, not \"{}\"", name, range.min, range.max,
                value);
    }
    o.*field = *n;
    return {};
  };
}

// The command line's own options followed by every engine's, from the engine table. An engine's
// option is kept by name for the engine to read.
std::vector<OptionSpec> WithEngineOptions(std::vector<OptionSpec> specs) {
  for (const EngineDescription* engine : Engines()) {
    for (const EngineOption& option : engine->options) {
      const std::string name(option.name);
      specs.push_back({.name = option.name.data(),
                       .argument = option.argument.data(),
                       .section = Section::Settings,
                       .commands = kPush,
                       .help = option.help,
                       .apply =
                           [name](CliOptions& o, const std::string& value) {
                             o.engineOptions[name].push_back(value);
                             return std::string();
                           },
                       .engine = engine});
    }
  }
  return specs;
}

const std::vector<OptionSpec>& Specs() {
  using O = CliOptions;
  using V = const std::string&;
  using enum Section;
  static const std::vector<OptionSpec> specs = WithEngineOptions({
      {"--config", "PATH", Settings, kPush | kHistory,
       "info.ini to read (default: the one beside this program)",
       [](O& o, V v) { return o.config = v, std::string(); }},
      {"--timeout", "SECONDS", Settings, kPush, "time-out of each wait for a server (default 30)",
       NumberInto(&O::timeoutSeconds, "--timeout", {1, 3600})},
      {"--cacert", "FILE", Settings, kPush,
       "for every request of the run, also trust the certificates in this PEM\n"
       "file (for tests and benchmarks against an https server of one's own)",
       [](O& o, V v) { return o.caFile = v, std::string(); }},
      {"--proxy", "URL", Settings, kPush,
       "send every request of the run through this proxy (http://, https://,\n"
       "socks5:// or socks5h://HOST:PORT); without it, https_proxy, http_proxy,\n"
       "all_proxy and no_proxy apply as curl reads them",
       [](O& o, V v) { return o.proxy = v, std::string(); }},
      {"--page", "URL", Sources, kPush,
       "a page whose links the rule picks (default: info.ini's collection URL)",
       [](O& o, V v) { return o.page = v, std::string(); }},
      {"--rule", "REGEX", Sources, kPush,
       "the rule; its first group is the address (default: info.ini's)",
       [](O& o, V v) { return o.rule = v, std::string(); }},
      {"--domain", "TEXT", Sources, kPush,
       "put before every captured address (default: info.ini's main domain)",
       [](O& o, V v) { return o.domain = v, std::string(); }},
      {"--sitemap", "URL", Sources, kPush,
       "a sitemap, sitemap index, .xml.gz, RSS or Atom feed (a URL or a file)",
       [](O& o, V v) { return o.sitemaps.push_back(v), std::string(); }},
      {"--links", "FILE", Sources, kPush,
       "a file of links, one per line (\"-\": standard input; \"#\" starts a comment)",
       [](O& o, V v) { return o.linkFiles.push_back(v), std::string(); }},
      {"--per-link", nullptr, Submission, kPush,
       "one request per link to the API, the window's very request (default)",
       [](O& o, V) { return o.batch = 0, std::string(); }},
      {"--batch", "N", Submission, kPush,
       "up to N links per request to the API, one per line (1 to 2000);\n"
       "Google takes up to min(N, 100) links per batch request; IndexNow\n"
       "always takes up to 10,000 links of one host per request, Bing 500 of\n"
       "one site",
       NumberInto(&O::batch, "--batch", {1, static_cast<int>(kBaiduMaxBatch)})},
      {"--retries", "N", Submission, kPush,
       "tries again after a 5xx, 429 or no reply, with backoff or the wait the\n"
       "reply's Retry-After asks for, at most 5 minutes (default 3)",
       NumberInto(&O::retries, "--retries", {0, 10})},
      {"--connections", "N", Submission, kPush,
       "keep up to N connections open and reuse them; per link, N requests\n"
       "go at once, batches one at a time (1 to 64, default 2)",
       NumberInto(&O::connections, "--connections", {1, kMaxConnections})},
      {"--deadline", "DURATION", Submission, kPush,
       "start no request after this long, e.g. 90s, 30m, 2h; what is left is\n"
       "not_sent and the run ends with code 1",
       [](O& o, V v) -> std::string {
         o.deadline = ParseDuration(v);
         return o.deadline ? std::string()
                           : Tr("--deadline wants a duration such as 90s, 30m or 2h (at most 7 "
                                "days), not \"{}\"",
                                v);
       }},
      {"--quota", nullptr, Submission, kPush,
       "only ask how much of today's quota is left (spends none), of Baidu\n"
       "and of Bing (for the site of --domain, --page or info.ini)",
       [](O& o, V) { return o.quota = true, std::string(); }},
      {"--dry-run", nullptr, Submission, kPush,
       "list what would be sent, in order, with each link's date and why it\n"
       "stands there; send nothing",
       [](O& o, V) { return o.dryRun = true, std::string(); }},
      {"--order", "newest|source", Order, kPush,
       "newest (default): first the links an engine never accepted, newest\n"
       "date first (undated ones after the dated), then the pages changed since\n"
       "accepted, then re-sends, longest ago accepted first; source: in the\n"
       "order the sources give them",
       [](O& o, V v) {
         if (v != "newest" && v != "source") return BadOrderValue(v);
         o.order = v == "newest" ? SendOrder::Newest : SendOrder::Source;
         return std::string();
       }},
      {"--max", "N", Order, kPush,
       "at most N links per engine in this run; the rest come first next run",
       NumberInto(&O::max, "--max", {1, 100'000'000})},
      {"--db", "PATH", HistorySection, kPush | kHistory,
       "the history database (default: quorvel-history.db beside info.ini\n"
       "where it can be written, else in ~/.local/state/quorvel)",
       [](O& o, V v) { return o.db = v, std::string(); }},
      {"--resubmit-after", "DAYS", HistorySection, kPush,
       "skip links the engine accepted within DAYS days (default 7; 0: never)\n"
       "unless their sitemap or feed date is newer than that acceptance",
       NumberInto(&O::resubmitAfterDays, "--resubmit-after", {0, 36500})},
      {"--force", nullptr, HistorySection, kPush,
       "send even the links accepted recently, and to an engine an earlier\n"
       "run found over quota or failing",
       [](O& o, V) { return o.force = true, std::string(); }},
      {"--csv", nullptr, HistorySection, kHistory,
       "write the history as CSV with a header line (time, site, link,\n"
       "http_status, outcome, message, engine, reason)",
       [](O& o, V) { return o.csv = true, std::string(); }},
      {"--json", nullptr, Output, kPush | kKey,
       "one JSON object per link and a summary object on standard output",
       [](O& o, V) { return o.json = true, std::string(); }},
      {"--help", nullptr, Output, kPush | kHistory | kKey, "this text",
       [](O& o, V) { return o.command = Command::Help, std::string(); }},
      {"--version", nullptr, Output, kPush, "the version",
       [](O& o, V) { return o.command = Command::Version, std::string(); }},
  });
  return specs;
}

unsigned MaskOf(Command command) {
  return command == Command::History ? kHistory : command == Command::IndexNowKey ? kKey : kPush;
}

// "  --name ARG            help", its further lines in the same column.
std::string OptionLines(const OptionSpec& spec) {
  constexpr std::size_t kColumn = 25;
  std::string head = std::string("  ") + spec.name;
  if (spec.argument != nullptr) head += std::string(" ") + spec.argument;
  std::string out = head;
  if (head.size() + 1 >= kColumn) {
    out += "\n";
    head.clear();
  }
  out += std::string(kColumn - head.size(), ' ');
  const std::string help = Tr(spec.help);
  for (const char c : help) {
    out += c;
    if (c == '\n') out += std::string(kColumn, ' ');
  }
  return out + "\n";
}

std::string SectionTitle(Section section) {
  switch (section) {
    case Section::Settings:
      return Tr("Settings");
    case Section::Sources:
      return Tr("Sources (any number; each --sitemap and --links may be repeated)");
    case Section::Submission:
      return Tr("Submission");
    case Section::Order:
      return Tr("Order and budget");
    case Section::HistorySection:
      return Tr("History");
    case Section::Output:
      return Tr("Output");
  }
  return {};
}

// The options of `command` under one title: a section of the command line's own, or an engine's.
std::string SectionHelp(Command command, bool titles, const std::string& title,
                        const std::function<bool(const OptionSpec&)>& inSection) {
  std::string lines;
  for (const OptionSpec& spec : Specs()) {
    if (inSection(spec) && (spec.commands & MaskOf(command)) != 0) lines += OptionLines(spec);
  }
  if (lines.empty()) return {};
  return (titles ? "\n" + title + "\n" : std::string()) + lines;
}

// The options of `command`, by section in the table's order; each engine's after Settings.
std::string OptionsHelp(Command command, bool titles) {
  const auto own = [&](Section section) {
    return SectionHelp(command, titles, SectionTitle(section), [section](const OptionSpec& spec) {
      return spec.engine == nullptr && spec.section == section;
    });
  };
  std::string out = own(Section::Settings);
  for (const EngineDescription* engine : Engines()) {
    out += SectionHelp(command, titles, Tr(engine->section),
                       [engine](const OptionSpec& spec) { return spec.engine == engine; });
  }
  for (const Section section : {Section::Sources, Section::Submission, Section::Order,
                                Section::HistorySection, Section::Output}) {
    out += own(section);
  }
  return out;
}

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
  ParsedCommandLine parsed;
  CliOptions& o = parsed.options;
  std::size_t i = 0;
  const bool history = !args.empty() && args[0] == "history";
  const bool key = !args.empty() && args[0] == "indexnow-key";
  if (history || key) ++i;
  const Command command = history ? Command::History : key ? Command::IndexNowKey : Command::Push;
  bool perLinkGiven = false;
  for (; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "-h") name = "--help";
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : Specs()) {
      if (name == s.name) spec = &s;
    }
    if (spec == nullptr || (spec->commands & MaskOf(command)) == 0) {
      const bool option = name.starts_with("-");
      switch (command) {
        case Command::History:
          parsed.error = option ? Tr("unknown option \"{}\" for history", args[i])
                                : Tr("unexpected argument \"{}\" for history", args[i]);
          break;
        case Command::IndexNowKey:
          parsed.error = option ? Tr("unknown option \"{}\" for indexnow-key", args[i])
                                : Tr("unexpected argument \"{}\" for indexnow-key", args[i]);
          break;
        default:
          parsed.error = option ? Tr("unknown option \"{}\"", args[i])
                                : Tr("unexpected argument \"{}\"", args[i]);
      }
      return parsed;
    }
    const bool takesValue = spec->argument != nullptr;
    if (takesValue && !value) {
      if (i + 1 >= args.size()) {
        parsed.error = Tr("{} needs a value", name);
        return parsed;
      }
      value = args[++i];
    } else if (!takesValue && value) {
      parsed.error = Tr("{} takes no value", name);
      return parsed;
    }
    if (name == "--per-link") perLinkGiven = true;
    parsed.error = spec->apply(o, value.value_or(""));
    if (!parsed.error.empty()) return parsed;
    if (o.command == Command::Help) return parsed;
  }
  if (history && o.command != Command::Help) o.command = Command::History;
  if (key && o.command != Command::Help) o.command = Command::IndexNowKey;
  if (perLinkGiven && o.batch != 0) parsed.error = Tr("--per-link and --batch exclude each other");
  return parsed;
}

std::vector<std::string> OptionNames(Command command) {
  std::vector<std::string> names;
  for (const OptionSpec& spec : Specs()) {
    if ((spec.commands & MaskOf(command)) != 0) names.emplace_back(spec.name);
  }
  return names;
}

std::string HelpText() {
  return Tr("Usage: quorvel-push [options]\n"
            "       quorvel-push history [--db PATH] [--csv]\n"
            "       quorvel-push indexnow-key [--json]\n"
            "\n"
            "Collects links (from a page and a rule, sitemaps and feeds, or files of links) and\n"
            "submits them to Baidu's link-submission API, IndexNow, Google's Indexing API and\n"
            "Bing's URL Submission API. Without a source option it collects the page of info.ini\n"
            "with its rule and domain, as the window does, and posts to its webmaster-tools API\n"
            "address. Each engine gets the same links and has its own outcomes, history and\n"
            "summary.\n") +
         OptionsHelp(Command::Push, true) +
         Tr("\n"
            "Exit codes\n"
            "  0    every link sent was accepted, skipped as already sent, or left\n"
            "       for the next run by --max\n"
            "  1    some were refused or failed, a source could not be read, or the\n"
            "       deadline left links not sent, or the engine is paused after an\n"
            "       earlier run met only \"too many requests\" or server errors\n"
            "  2    the quota ran out (the rest were not sent), or an earlier run\n"
            "       found it spent for today\n"
            "  3    bad usage, settings or database\n"
            "  4    no link could be collected\n"
            "  130  ended by Ctrl-C (SIGINT); 143: ended by SIGTERM or the console closing.\n"
            "       The requests on their way finish (at most --timeout) and are recorded;\n"
            "       a second signal ends the program at once\n"
            "With several engines, the highest code of any of them.\n"
            "Messages are in Chinese when LC_ALL, LC_MESSAGES or LANG (the first one set)\n"
            "starts with \"zh\" (on Windows: when the user's display language is Chinese).\n");
}

std::string IndexNowKeyHelpText() {
  return Tr("Usage: quorvel-push indexnow-key [--json]\n"
            "\n"
            "Makes a new random IndexNow key (32 hex digits) and prints it with the name and "
            "content\n"
            "of the key file. Serve that file at the root of every site whose links you submit, "
            "then\n"
            "run quorvel-push with --indexnow-key KEY or QUORVEL_INDEXNOW_KEY=KEY.\n") +
         "\n" + OptionsHelp(Command::IndexNowKey, false);
}

std::string HistoryHelpText() {
  return Tr("Usage: quorvel-push history [--db PATH] [--config PATH] [--csv]\n"
            "\n"
            "Lists every attempt in the history database: local time with its offset from UTC,\n"
            "outcome (a failure's reason in brackets), HTTP status, engine (\"baidu\", "
            "\"indexnow\",\n"
            "\"google\", \"bing\"), API site, link and the API's message. Control characters in\n"
            "links and messages are shown as \\xNN.\n"
            "\n"
            "Reasons: dns (host not found), connect (refused or unreachable), timeout, "
            "certificate\n"
            "(not trusted, expired or for another name), tls (another handshake failure), reset "
            "(the\n"
            "connection dropped), redirected (the engine redirected the submission away), http (a\n"
            "status or reply the engine does not document), too_large (a reply over 1 MiB that "
            "could\n"
            "not be read), proxy.\n") +
         "\n" + OptionsHelp(Command::History, false);
}

}  // namespace quorvel::cli
