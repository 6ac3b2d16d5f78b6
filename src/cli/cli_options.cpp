/*
 * Parses the tool's command line and writes its help from one table of option specifications. An
 * optional first argument picks a subcommand, and each option's bitmask of commands decides where
 * it is accepted. The table's own options come first, and every engine's options are appended from
 * the engine table, stored by name for that engine to read. A spec either runs its own Apply or,
 * as a WholeNumber, is range-checked and stored through a member pointer, optionally per engine.
 * The same table, filtered by command, gives the usage lines, the help by section and the option
 * names, so an added entry is parsed, listed and documented at once.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>
#include <variant>

#include "cli/exit_code.h"
#include "cli/help_wrap.h"
#include "cli/order_messages.h"
#include "cli/run_stop.h"
#include "cli/site_report.h"
#include "engines/baidu/baidu_target.h"
#include "engines/engine_table.h"
#include "engines/failure_reason.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// The upper bound of --connections.
constexpr int kMaxConnections = 64;

struct Number {
  int min;
  int max;
};

// Only a decimal number that fills all of `text` and lies within [min, max] passes. For 1..64,
// "12" passes, while "12x", " 12", "+5", "" and "99" give nothing. A number beyond int's range is
// an error from from_chars.
std::optional<int> ParseNumber(const std::string& text, Number range) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < range.min ||
      value > range.max) {
    return std::nullopt;
  }
  return value;
}

// Bit flags, one per command, that OptionSpec::commands combines so one option can be allowed for
// several commands.
enum CommandMask : unsigned { kPush = 1, kHistory = 2, kKey = 4, kStatus = 8, kReport = 16 };

// The commands named by the first argument; without one, the push.
struct SubCommand {
  std::string_view name;
  Command command;
  unsigned mask;
};
// Only the first argument is matched against these names; when none matches, the command is the
// push.
constexpr SubCommand kSubCommands[] = {
    {"history", Command::History, kHistory},
    {"indexnow-key", Command::IndexNowKey, kKey},
    {"status", Command::Status, kStatus},
    {"report", Command::Report, kReport},
};

// The first argument must equal a name exactly. An empty list, or an option as the first argument,
// gives nullptr, meaning the push.
const SubCommand* SubCommandOf(std::span<const std::string> args) {
  for (const SubCommand& sub : kSubCommands) {
    if (!args.empty() && args[0] == sub.name) return &sub;
  }
  return nullptr;
}

using Apply = std::function<std::string(CliOptions&, const std::string&)>;  // error, or empty

// An option whose value is a whole number within `range`, stored in `field`; with `perEngine`,
// "ENGINE=N" stores it there for that engine.
struct WholeNumber {
  // The int member a plain value is written to through this member pointer.
  int CliOptions::*field;
  Number range;
  // Null when the option has no per-engine form. Then an '=' in the value is not split off, and
  // the whole text fails as a number.
  std::map<std::string, int> CliOptions::*perEngine = nullptr;
};

struct OptionSpec {
  const char* name;
  const char* argument;  // what the value is called in the help; nullptr: the option takes none
  Section section;
  unsigned commands;  // CommandMask: where the option is allowed
  MessageKey help;    // a whole number's range and default (NumberNote) go where it says "{}"
  std::variant<Apply, WholeNumber> apply;
  const EngineDescription* engine = nullptr;  // an engine's own option: its section, not `section`
};

std::string ApplyOption(const OptionSpec& spec, CliOptions& o, const std::string& value) {
  const auto* whole = std::get_if<WholeNumber>(&spec.apply);
  // An option with its own Apply runs it and returns its error text; only whole numbers go on
  // below.
  if (whole == nullptr) return std::get<Apply>(spec.apply)(o, value);
  std::string engine;
  std::string number = value;
  // With a per-engine map, "ENGINE=10" splits into an engine name and "10". An unknown engine is
  // refused before the number is looked at.
  if (const std::size_t equals = value.find('=');
      whole->perEngine != nullptr && equals != std::string::npos) {
    engine = value.substr(0, equals);
    number = value.substr(equals + 1);
    if (FindEngine(engine) == nullptr) {
      return Tr("{} names no engine \"{}\" (one of {})", spec.name, engine, EngineNames());
    }
  }
  const std::optional<int> n = ParseNumber(number, whole->range);
  if (!n) {
    return Tr("{} wants a whole number from {} to {}, not \"{}\"", spec.name, whole->range.min,
              whole->range.max, number);
  }
  // A plain number sets the value for all engines. A per-engine value goes into the map and leaves
  // the plain one untouched; MaxFor looks in the map first.
  if (engine.empty()) {
    o.*whole->field = *n;
  } else {
    (o.*whole->perEngine)[engine] = *n;
  }
  return {};
}

// "(1 to 64, default 2)": the default is CliOptions' own, unless it stands for "not given".
std::string NumberNote(const OptionSpec& spec) {
  const auto* whole = std::get_if<WholeNumber>(&spec.apply);
  if (whole == nullptr) return {};
  const Number range = whole->range;
  // A default-constructed CliOptions supplies the default, so the note always matches the struct's
  // initial value. An initial value outside the range, such as 0 for a range from 1, is left out
  // of the note.
  const int fallback = CliOptions{}.*whole->field;
  if (fallback < range.min || fallback > range.max) return Tr("({} to {})", range.min, range.max);
  return Tr("({} to {}, default {})", range.min, range.max, fallback);
}

// The command line's own options followed by every engine's, from the engine table. An engine's
// option is kept by name for the engine to read.
std::vector<OptionSpec> WithEngineOptions(std::vector<OptionSpec> specs) {
  for (const EngineDescription* engine : Engines()) {
    for (const EngineOption& option : engine->options) {
      const std::string name(option.name);
      // Engine options are allowed for push and status only. They are filed under Settings, but
      // OptionsHelp lists them under their engine's own title because `engine` is set.
      specs.push_back({.name = option.name.data(),
                       .argument = option.argument.data(),
                       .section = Section::Settings,
                       .commands = kPush | kStatus,
                       .help = option.help,
                       .apply = Apply([name](CliOptions& o, const std::string& value) {
                         o.engineOptions[name].push_back(value);
                         return std::string();
                       }),
                       .engine = engine});
    }
  }
  return specs;
}

const std::vector<OptionSpec>& Specs() {
  using O = CliOptions;
  using V = const std::string&;
  using enum Section;
  // Built once, on first use, and never changed afterwards, so pointers into it, such as
  // ParseCommandLine's `spec`, stay valid.
  static const std::vector<OptionSpec> specs = WithEngineOptions({
      {"--config", "PATH", Settings, kPush | kHistory | kStatus | kReport,
       "info.ini to read (default: the one beside this program)",
       [](O& o, V v) { return o.config = v, std::string(); }},
      {"--timeout", "SECONDS", Settings, kPush | kStatus,
       "time-out of each wait for a server, in seconds {}; a request also ends once less than 1 "
       "KiB moves in that time, or ten times that after it began",
       WholeNumber{&O::timeoutSeconds, {1, 3600}}},
      {"--cacert", "FILE", Settings, kPush | kStatus,
       "for every request of the run, also trust the certificates in this PEM file (for tests "
       "and benchmarks against an https server of one's own)",
       [](O& o, V v) { return o.caFile = v, std::string(); }},
      {"--proxy", "[ENGINE=]URL", Settings, kPush | kStatus,
       "send every request of the run through this proxy (http://, https://, socks5:// or "
       "socks5h://HOST:PORT; direct: none at all); ENGINE=URL (repeatable) sets one engine's, "
       "e.g. google=http://127.0.0.1:7890 baidu=direct; without it, https_proxy, http_proxy, "
       "all_proxy and no_proxy apply as curl reads them",
       [](O& o, V v) -> std::string {
         const std::size_t equals = v.find('=');
         if (equals == std::string::npos || v.find("://") < equals) return o.proxy = v, "";
         const std::string engine = v.substr(0, equals);
         if (FindEngine(engine) == nullptr) {
           return Tr("{} names no engine \"{}\" (one of {})", "--proxy", engine, EngineNames());
         }
         o.engineProxies[engine] = v.substr(equals + 1);
         return {};
       }},
      {"--page", "URL", Sources, kPush | kStatus,
       "a page whose links the rule picks (default: info.ini's collection URL)",
       [](O& o, V v) { return o.page = v, std::string(); }},
      {"--rule", "REGEX", Sources, kPush | kStatus,
       "the rule; its first group is the address (default: info.ini's)",
       [](O& o, V v) { return o.rule = v, std::string(); }},
      {"--domain", "TEXT", Sources, kPush | kStatus,
       "put before every captured address (default: info.ini's main domain)",
       [](O& o, V v) { return o.domain = v, std::string(); }},
      {"--sitemap", "URL", Sources, kPush | kStatus,
       "a sitemap, sitemap index, .xml.gz, RSS or Atom feed (a URL or a file)",
       [](O& o, V v) { return o.sitemaps.push_back(v), std::string(); }},
      {"--links", "FILE", Sources, kPush | kStatus,
       "a file of links, one per line (\"-\": standard input; \"#\" starts a comment)",
       [](O& o, V v) { return o.linkFiles.push_back(v), std::string(); }},
      {"--per-link", nullptr, Submission, kPush,
       "one request per link to the API, the window's very request (default)",
       [](O& o, V) { return o.batch = 0, std::string(); }},
      {"--batch", "N", Submission, kPush,
       "up to N links per request to the API, one per line {}; Google takes up to min(N, 100) "
       "links per batch request; IndexNow always takes up to 10,000 links of one host per "
       "request, Bing 500 of one site",
       WholeNumber{&O::batch, {1, static_cast<int>(kBaiduMaxBatch)}}},
      {"--retries", "N", Submission, kPush | kStatus,
       "tries again up to N times {} after a 5xx, 429 or no reply, with backoff or the wait the "
       "reply's Retry-After asks for, at most 5 minutes",
       WholeNumber{&O::retries, {0, 10}}},
      {"--connections", "N", Submission, kPush | kStatus,
       "keep up to N connections open and reuse them; per link, N requests go at once, batches "
       "one at a time {}",
       WholeNumber{&O::connections, {1, kMaxConnections}}},
      {"--deadline", "DURATION", Submission, kPush | kStatus,
       "start no request after this long, e.g. 90s, 30m, 2h; what is left is not_sent and the "
       "run ends with code 1",
       [](O& o, V v) -> std::string {
         // An unparsable duration leaves o.deadline empty and returns the error.
         o.deadline = ParseDuration(v);
         return o.deadline ? std::string()
                           : Tr("--deadline wants a duration such as 90s, 30m or 2h (at most 7 "
                                "days), not \"{}\"",
                                v);
       }},
      {"--quota", nullptr, Submission, kPush,
       "only ask how much of today's quota is left (spends none), of Baidu and of Bing (for the "
       "site of --domain, --page or info.ini)",
       [](O& o, V) { return o.quota = true, std::string(); }},
      {"--dry-run", nullptr, Submission, kPush,
       "list what would be sent, in order, with each link's date and why it stands there; send "
       "nothing",
       [](O& o, V) { return o.dryRun = true, std::string(); }},
      {"--order", "newest|source", Order, kPush | kStatus,
       "newest (default): first what an engine lacks, newest date first: the pages it never "
       "accepted and those changed since it accepted them, together (undated never-accepted ones "
       "after the dated); then the pages accepted long ago (--recheck-after) and still not "
       "indexed, then re-sends, longest ago accepted first; a page the engine says is indexed and "
       "not changed since is skipped. For status: the pages never inspected first, then those "
       "inspected longest ago. source: in the order the sources give them",
       [](O& o, V v) {
         // Any value but the two names is refused with BadOrderValue's message.
         if (v != "newest" && v != "source") return BadOrderValue(v);
         o.order = v == "newest" ? SendOrder::Newest : SendOrder::Source;
         return std::string();
       }},
      {"--max", "[ENGINE=]N", Order, kPush | kStatus,
       "at most N links {} per engine in this run; the rest come first next run; ENGINE=N "
       "(repeatable) for one engine",
       WholeNumber{&O::max, {1, 100'000'000}, &O::engineMax}},
      {"--recheck-after", "DAYS", Order, kPush,
       "a page the engine accepted DAYS or more calendar days ago {} and still reports not "
       "indexed (Google, Bing: see status) is sent again before other re-sends",
       WholeNumber{&O::recheckAfterDays, {1, 36500}}},
      {"--no-page-check", nullptr, Order, kPush,
       "send without looking at each page first (by default every page is fetched once, with its "
       "site's robots.txt, and a page that answers other than 200, redirects, is on another form "
       "of the site, is disallowed, says noindex or names another canonical address is not sent)",
       [](O& o, V) { return o.pageCheck = false, std::string(); }},
      {"--recheck-pages", "DURATION", Order, kPush,
       "a page checked less than this long ago (default 1d; e.g. 12h, 7d, 0) keeps its verdict "
       "without a request; an older one is asked again conditionally (ETag, Last-Modified)",
       [](O& o, V v) -> std::string {
         // Unlike --deadline's bounds, these allow 0 and reach 365 days.
         const std::optional<std::chrono::seconds> age = ParseDuration(
             v, {.least = std::chrono::seconds(0), .most = std::chrono::hours(24 * 365)});
         if (age) return o.recheckPages = *age, std::string();
         return Tr(
             "--recheck-pages wants a duration such as 0, 12h or 7d (at most 365 days), not "
             "\"{}\"",
             v);
       }},
      {"--sites", "FILE", Sources, kPush,
       "many sites in one run: an INI file with one [NAME] section per site, whose keys are "
       "these options' names without dashes (sitemap = URL, api = URL, proxy.google = URL, "
       "max.baidu = 10, bing-key-env = VARIABLE ...); the command line's options apply to every "
       "site",
       [](O& o, V v) { return o.sitesFile = v, std::string(); }},
      {"--site", "NAME", Sources, kPush, "with --sites: only the site [NAME]",
       [](O& o, V v) { return o.siteName = v, std::string(); }},
      {"--from-history", nullptr, Sources, kStatus,
       "inspect the links the history knows for the site instead of collecting them",
       [](O& o, V) { return o.fromHistory = true, std::string(); }},
      {"--db", "PATH", HistorySection, kPush | kHistory | kStatus | kReport,
       "the history database (default: quorvel-history.db beside info.ini where it can be "
       "written, else in ~/.local/state/quorvel)",
       [](O& o, V v) { return o.db = v, std::string(); }},
      {"--days", "N", HistorySection, kReport, "the last N days {}, today included",
       WholeNumber{&O::reportDays, {1, 3650}}},
      {"--resubmit-after", "DAYS", HistorySection, kPush,
       "skip a link the engine accepted less than DAYS days ago {}, unless its sitemap or feed "
       "date is newer than that acceptance; days are the engine's calendar days (Beijing's for "
       "Baidu, US Pacific for Google, UTC otherwise), so with 7 a link accepted on the 1st goes "
       "again on the 8th, whatever the hour; 0: never skip",
       WholeNumber{&O::resubmitAfterDays, {0, 36500}}},
      {"--force", nullptr, HistorySection, kPush,
       "send even the links accepted recently, and to an engine an earlier run found over quota "
       "or failing",
       [](O& o, V) { return o.force = true, std::string(); }},
      {"--csv", nullptr, HistorySection, kHistory,
       "write the history as CSV with a header line (time, site, link, http_status, outcome, "
       "message, engine, reason)",
       [](O& o, V) { return o.csv = true, std::string(); }},
      {"--html", "FILE", Output, kReport,
       "write the report as one HTML page with its charts, which loads nothing from elsewhere",
       [](O& o, V v) { return o.reportHtml = v, std::string(); }},
      {"--csv", "DIR", Output, kReport,
       "write days.csv, coverage.csv, stale.csv and runs.csv into this folder (made when "
       "missing)",
       [](O& o, V v) { return o.reportCsv = v, std::string(); }},
      {"--json", nullptr, Output, kPush | kKey | kStatus,
       "one JSON object per link and a summary object on standard output",
       [](O& o, V) { return o.json = true, std::string(); }},
      {"--help", nullptr, Output, kPush | kHistory | kStatus | kReport | kKey, "this text",
       [](O& o, V) { return o.command = Command::Help, std::string(); }},
      {"--version", nullptr, Output, kPush, "the version",
       [](O& o, V) { return o.command = Command::Version, std::string(); }},
  });
  return specs;
}

// Commands without a SubCommand entry, Help and Version included, get kPush.
unsigned MaskOf(Command command) {
  for (const SubCommand& sub : kSubCommands) {
    if (sub.command == command) return sub.mask;
  }
  return kPush;
}

// Empty for a command without a subcommand name.
std::string_view NameOf(Command command) {
  for (const SubCommand& sub : kSubCommands) {
    if (sub.command == command) return sub.name;
  }
  return {};
}

// "  --name ARG            help", its further lines in the same column; at least two spaces
// part the name from its help.
std::string OptionLines(const OptionSpec& spec) {
  constexpr std::size_t kColumn = 25;
  std::string head = std::string("  ") + spec.name;
  if (spec.argument != nullptr) head += std::string(" ") + spec.argument;
  // NumberNote fills the help's "{}" slot; it is empty for options that are no whole number.
  return WrapHelp(Tr(spec.help, NumberNote(spec)), kColumn, kHelpWidth, head + "  ");
}

// "  CODE  meaning" for each item, the meanings in one column after the longest code.
template <typename Items, typename Code>
std::string ListLines(const Items& items, Code code) {
  // Meanings start four columns after the widest code, so codes "0" and "130" put every meaning at
  // column 7.
  std::size_t widest = 0;
  for (const auto& item : items) widest = std::max(widest, std::string(code(item)).size());
  std::string out;
  for (const auto& item : items) {
    out += WrapHelp(Tr(item.meaning), widest + 4, kHelpWidth, "  " + std::string(code(item)));
  }
  return out;
}

std::string Paragraphs(const std::string& text) { return WrapHelp(text, 0, kHelpWidth); }

// "quorvel-push history [--config PATH] [--db PATH] [--csv]": every option the command takes,
// in the table's order, but --help, which every command takes; the push takes too many.
std::string UsageOf(Command command) {
  // The push takes too many options to list, so it gets one placeholder.
  if (command == Command::Push) return "quorvel-push " + Tr("[options]");
  std::string usage = "quorvel-push " + std::string(NameOf(command));
  for (const OptionSpec& spec : Specs()) {
    // Skips the options this command does not take, and --help.
    if ((spec.commands & MaskOf(command)) == 0 || std::string_view(spec.name) == "--help") {
      continue;
    }
    usage += std::string(" [") + spec.name;
    if (spec.argument != nullptr) usage += std::string(" ") + spec.argument;
    usage += "]";
  }
  return usage;
}

// "Usage: " before the first command's line, the others below it: the main help and each
// command's own help print the same lines.
std::string UsageLines(std::initializer_list<Command> commands) {
  const std::string label = Tr("Usage: ");
  std::string out;
  for (const Command command : commands) {
    // Only the first command's line carries the label. Later lines, and their wrapped
    // continuations, are indented by the label's display width so that all usages line up.
    out += WrapHelp(UsageOf(command), DisplayColumns(label), kHelpWidth,
                    command == *commands.begin() ? label : "");
  }
  return out;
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
  // Reached only for a value outside the named cases.
  return {};
}

// The options of `command` under one title: a section of the command line's own, or an engine's.
std::string SectionHelp(Command command, bool titles, const std::string& title,
                        const std::function<bool(const OptionSpec&)>& inSection) {
  std::string lines;
  for (const OptionSpec& spec : Specs()) {
    if (inSection(spec) && (spec.commands & MaskOf(command)) != 0) lines += OptionLines(spec);
  }
  // A section with no option for this command gets no title either.
  if (lines.empty()) return {};
  // With titles, a blank line and the title come before the option lines.
  return (titles ? "\n" + Paragraphs(title) : std::string()) + lines;
}

// The options of `command`, by section in the table's order; each engine's after Settings.
std::string OptionsHelp(Command command, bool titles) {
  const auto own = [&](Section section) {
    return SectionHelp(command, titles, SectionTitle(section), [section](const OptionSpec& spec) {
      return spec.engine == nullptr && spec.section == section;
    });
  };
  // Settings come first, then each engine's options in engine-table order, then the remaining
  // sections of the command line's own.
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

int MaxFor(const CliOptions& options, const std::string& engine) {
  const auto own = options.engineMax.find(engine);
  // An engine's own --max ENGINE=N wins over the plain --max. For example, "--max 50 --max
  // google=5" gives 5 for google and 50 for every other engine.
  return own != options.engineMax.end() ? own->second : options.max;
}

ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
  ParsedCommandLine parsed;
  CliOptions& o = parsed.options;
  std::size_t i = 0;
  // A subcommand name counts only as the first argument; anywhere else the same word is an
  // unexpected argument.
  const SubCommand* sub = SubCommandOf(args);
  if (sub != nullptr) ++i;
  const Command command = sub != nullptr ? sub->command : Command::Push;
  bool perLinkGiven = false;
  for (; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // -h is the only short option.
    if (name == "-h") name = "--help";
    // Two commands may give one name different meanings (history's --csv, report's --csv DIR).
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : Specs()) {
      // Of several specs with this name, the last one the command accepts wins. When the command
      // accepts none, the first is kept so that the check below refuses it. This is how history's
      // --csv flag and report's --csv DIR share a name.
      if (name == s.name && (spec == nullptr || (s.commands & MaskOf(command)) != 0)) spec = &s;
    }
    if (spec == nullptr || (spec->commands & MaskOf(command)) == 0) {
      // Anything that starts with '-' is called an unknown option, anything else an unexpected
      // argument. The message names the subcommand when one was given.
      const bool option = name.starts_with("-");
      if (sub != nullptr) {
        parsed.error = option ? Tr("unknown option \"{}\" for {}", args[i], sub->name)
                              : Tr("unexpected argument \"{}\" for {}", args[i], sub->name);
      } else {
        parsed.error = option ? Tr("unknown option \"{}\"", args[i])
                              : Tr("unexpected argument \"{}\"", args[i]);
      }
      return parsed;
    }
    const bool takesValue = spec->argument != nullptr;
    // An option that takes a value and has no '=' consumes the next argument, even one starting
    // with '-'. At the end of the list that is an error.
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
    // --per-link sets batch to 0, the default, so only this flag tells whether it was given.
    if (name == "--per-link") perLinkGiven = true;
    // Options without a value get an empty string. The first error ends parsing and leaves the
    // options applied so far.
    parsed.error = ApplyOption(*spec, o, value.value_or(""));
    if (!parsed.error.empty()) return parsed;
    // --help ends parsing at once, so later arguments, even bad ones, raise no error.
    if (o.command == Command::Help) return parsed;
  }
  // The subcommand sets the command unless --help asked for help.
  if (sub != nullptr && o.command != Command::Help) o.command = sub->command;
  // report must name at least one output.
  if (o.command == Command::Report && !o.reportHtml && !o.reportCsv) {
    parsed.error = Tr("report needs --html FILE, --csv DIR or both");
  }
  // The pair is refused whichever comes first, because --batch always leaves batch nonzero.
  if (perLinkGiven && o.batch != 0) parsed.error = Tr("--per-link and --batch exclude each other");
  return parsed;
}

// In table order, engine options included; a name appears once for each spec of that name the
// command accepts.
std::vector<std::string> OptionNames(Command command) {
  std::vector<std::string> names;
  for (const OptionSpec& spec : Specs()) {
    if ((spec.commands & MaskOf(command)) != 0) names.emplace_back(spec.name);
  }
  return names;
}

// Looks at the first spec of that name whatever the command, so for --csv it answers as history's
// flag would: false.
bool OptionTakesValue(std::string_view name) {
  for (const OptionSpec& spec : Specs()) {
    if (spec.name == name) return spec.argument != nullptr;
  }
  return false;
}

// The main help gives every command's usage, the description, the push's options by section, then
// the exit codes with notes.
std::string HelpText() {
  return UsageLines({Command::Push, Command::Status, Command::History, Command::Report,
                     Command::IndexNowKey}) +
         "\n" +
         Paragraphs(Tr("Collects links (from a page and a rule, sitemaps and feeds, or files of "
                       "links) and submits them to Baidu's link-submission API (also its daily "
                       "type), IndexNow, Google's Indexing API, Bing's URL Submission API and "
                       "Shenma's link push. Without a source option it collects the page of "
                       "info.ini with its rule and domain, as the window does, and posts to its "
                       "webmaster-tools API address. Each engine gets the same links and has its "
                       "own outcomes, history and summary.")) +
         OptionsHelp(Command::Push, true) + "\n" + Paragraphs(Tr("Exit codes")) +
         ListLines(
             kExitCodes,
             [](const ExitCodeMeaning& e) { return std::to_string(static_cast<int>(e.code)); }) +
         Paragraphs(Tr("Before 130 or 143, the requests on their way get 3 seconds to finish and "
                       "are recorded; those still running then are cut off (not_sent, reason "
                       "timeout). A second signal ends the program at once.\n"
                       "With several engines, the highest code of any of them.\n"
                       "Messages are in Chinese when LC_ALL, LC_MESSAGES or LANG (the first one "
                       "set) starts with \"zh\" (on Windows: when the user's display language "
                       "is Chinese)."));
}

// The subcommand's help has no section titles, since it has few options.
std::string IndexNowKeyHelpText() {
  return UsageLines({Command::IndexNowKey}) + "\n" +
         Paragraphs(Tr("Makes a new random IndexNow key (32 hex digits) and prints it with the "
                       "name and content of the key file. Serve that file at the root of every "
                       "site whose links you submit, then run quorvel-push with --indexnow-key "
                       "KEY or QUORVEL_INDEXNOW_KEY=KEY.")) +
         "\n" + OptionsHelp(Command::IndexNowKey, false);
}

// The status help lists its options by section, with titles, the same way as the push.
std::string StatusHelpText() {
  return UsageLines({Command::Status}) + "\n" +
         Paragraphs(Tr("Asks each engine that can tell whether each page of the sources (or, "
                       "with --from-history, each page the history knows) is indexed: Google's "
                       "URL Inspection API (with the service account of --google-key, a user of "
                       "the site's Search Console property) and Bing's GetUrlInfo (with the "
                       "Bing API key). Baidu, IndexNow and Shenma tell no page's state. Every "
                       "answer is kept in the history, and a push skips the pages an engine "
                       "reports indexed. Google allows 2,000 inspections a day per property and "
                       "600 a minute: the command keeps to the minute's pace and stops at the "
                       "day's limit until midnight Pacific time.")) +
         OptionsHelp(Command::Status, true);
}

// History's help adds the failure-reason codes, each with its meaning, in the same column layout
// as the exit codes.
std::string HistoryHelpText() {
  return UsageLines({Command::History}) + "\n" +
         Paragraphs(Tr("Lists every attempt in the history database: local time with its offset "
                       "from UTC, outcome (a failure's reason in brackets), HTTP status, engine "
                       "(\"baidu\", \"baidu-daily\", \"indexnow\", \"google\", \"bing\", "
                       "\"shenma\"), API site, link and the API's message. Control characters "
                       "in links and messages are shown as \\xNN.")) +
         "\n" + Paragraphs(Tr("Failure reasons")) +
         ListLines(kFailureReasons,
                   [](const ReasonDescription& r) { return FailureReasonCode(r.reason); }) +
         "\n" + OptionsHelp(Command::History, false);
}

// The stale threshold is printed in whole days: kStaleAfterSeconds divided by 86400, rounded down.
std::string ReportHelpText() {
  return UsageLines({Command::Report}) + "\n" +
         Paragraphs(Tr("Makes a report of the history for the site's owner: per site and engine, "
                       "the links sent, accepted, refused and failed (by reason) on each of the "
                       "last days, the quota left as the engine last told it that day, how many "
                       "pages the engines said are indexed, the pages accepted more than {} days "
                       "ago and still not indexed, and how each command last ended. Days are the "
                       "machine's local days. The HTML page draws charts of the figures and holds "
                       "them in tables too; the CSV files are for spreadsheets and scripts.",
                       kStaleAfterSeconds / 86400)) +
         "\n" + OptionsHelp(Command::Report, false);
}

}  // namespace quorvel::cli
