#include "cli/cli_options.h"

#include <charconv>
#include <functional>

#include "cli/baidu_target.h"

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

struct OptionSpec {
  const char* name;
  bool push;     // allowed for a push run
  bool history;  // allowed for "history"
  bool key;      // allowed for "indexnow-key"
  bool takesValue;
  std::function<std::string(CliOptions&, const std::string&)> apply;  // error text, or empty
};

std::function<std::string(CliOptions&, const std::string&)> NumberInto(int CliOptions::*field,
                                                                       const char* name,
                                                                       Number range) {
  return [field, name, range](CliOptions& o, const std::string& value) -> std::string {
    const std::optional<int> n = ParseNumber(value, range);
    if (!n) {
      return std::string(name) + " wants a whole number from " + std::to_string(range.min) +
             " to " + std::to_string(range.max) + ", not \"" + value + "\"";
    }
    o.*field = *n;
    return {};
  };
}

const std::vector<OptionSpec>& Specs() {
  using O = CliOptions;
  using V = const std::string&;
  static const std::vector<OptionSpec> specs = {
      {"--config", true, true, false, true, [](O& o, V v) { return o.config = v, std::string(); }},
      {"--page", true, false, false, true, [](O& o, V v) { return o.page = v, std::string(); }},
      {"--rule", true, false, false, true, [](O& o, V v) { return o.rule = v, std::string(); }},
      {"--domain", true, false, false, true, [](O& o, V v) { return o.domain = v, std::string(); }},
      {"--sitemap", true, false, false, true,
       [](O& o, V v) { return o.sitemaps.push_back(v), std::string(); }},
      {"--links", true, false, false, true,
       [](O& o, V v) { return o.linkFiles.push_back(v), std::string(); }},
      {"--api", true, false, false, true, [](O& o, V v) { return o.api = v, std::string(); }},
      {"--header", true, false, false, true,
       [](O& o, V v) { return o.headers.push_back(v), std::string(); }},
      {"--per-link", true, false, false, false, [](O& o, V) { return o.batch = 0, std::string(); }},
      {"--batch", true, false, false, true,
       NumberInto(&O::batch, "--batch", {1, static_cast<int>(kBaiduMaxBatch)})},
      {"--db", true, true, false, true, [](O& o, V v) { return o.db = v, std::string(); }},
      {"--resubmit-after", true, false, false, true,
       NumberInto(&O::resubmitAfterDays, "--resubmit-after", {0, 36500})},
      {"--force", true, false, false, false, [](O& o, V) { return o.force = true, std::string(); }},
      {"--dry-run", true, false, false, false,
       [](O& o, V) { return o.dryRun = true, std::string(); }},
      {"--json", true, false, true, false, [](O& o, V) { return o.json = true, std::string(); }},
      {"--quota", true, false, false, false, [](O& o, V) { return o.quota = true, std::string(); }},
      {"--timeout", true, false, false, true,
       NumberInto(&O::timeoutSeconds, "--timeout", {1, 3600})},
      {"--retries", true, false, false, true, NumberInto(&O::retries, "--retries", {0, 10})},
      {"--connections", true, false, false, true,
       NumberInto(&O::connections, "--connections", {1, kMaxConnections})},
      {"--indexnow-key", true, false, false, true,
       [](O& o, V v) { return o.indexNowKey = v, std::string(); }},
      {"--indexnow-key-location", true, false, false, true,
       [](O& o, V v) { return o.indexNowKeyLocation = v, std::string(); }},
      {"--indexnow-endpoint", true, false, false, true,
       [](O& o, V v) { return o.indexNowEndpoint = v, std::string(); }},
      {"--google-key", true, false, false, true,
       [](O& o, V v) { return o.googleKey = v, std::string(); }},
      {"--google-endpoint", true, false, false, true,
       [](O& o, V v) { return o.googleEndpoint = v, std::string(); }},
      {"--bing-key", true, false, false, true,
       [](O& o, V v) { return o.bingKey = v, std::string(); }},
      {"--bing-endpoint", true, false, false, true,
       [](O& o, V v) { return o.bingEndpoint = v, std::string(); }},
      {"--cacert", true, false, false, true, [](O& o, V v) { return o.caFile = v, std::string(); }},
      {"--csv", false, true, false, false, [](O& o, V) { return o.csv = true, std::string(); }},
      {"--help", true, true, true, false,
       [](O& o, V) { return o.command = Command::Help, std::string(); }},
      {"--version", true, false, false, false,
       [](O& o, V) { return o.command = Command::Version, std::string(); }},
  };
  return specs;
}

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
  ParsedCommandLine parsed;
  CliOptions& o = parsed.options;
  std::size_t i = 0;
  const bool history = !args.empty() && args[0] == "history";
  const bool key = !args.empty() && args[0] == "indexnow-key";
  if (history || key) ++i;
  const char* command = history ? " for history" : key ? " for indexnow-key" : "";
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
    if (spec == nullptr || (history ? !spec->history : key ? !spec->key : !spec->push)) {
      parsed.error = (name.starts_with("-") ? "unknown option " : "unexpected argument ") +
                     ("\"" + args[i] + "\"") + command;
      return parsed;
    }
    if (spec->takesValue && !value) {
      if (i + 1 >= args.size()) {
        parsed.error = name + " needs a value";
        return parsed;
      }
      value = args[++i];
    } else if (!spec->takesValue && value) {
      parsed.error = name + " takes no value";
      return parsed;
    }
    if (name == "--per-link") perLinkGiven = true;
    parsed.error = spec->apply(o, value.value_or(""));
    if (!parsed.error.empty()) return parsed;
    if (o.command == Command::Help) return parsed;
  }
  if (history && o.command != Command::Help) o.command = Command::History;
  if (key && o.command != Command::Help) o.command = Command::IndexNowKey;
  if (perLinkGiven && o.batch != 0) parsed.error = "--per-link and --batch exclude each other";
  return parsed;
}

std::string HelpText() {
  return R"(Usage: quorvel-push [options]
       quorvel-push history [--db PATH] [--csv]
       quorvel-push indexnow-key [--json]

Collects links (from a page and a rule, sitemaps and feeds, or files of links) and submits them
to Baidu's link-submission API, IndexNow, Google's Indexing API and Bing's URL Submission API.
Without a source option it collects the page of info.ini with its rule and domain, as the window
does, and posts to its webmaster-tools API address. Each engine gets the same links and has its own outcomes, history and summary.

Settings
  --config PATH          info.ini to read (default: the one beside this program)
  --api URL              submission address with its token (default: $QUORVEL_API, else the
                         webmaster-tools address of info.ini); the environment keeps the token
                         out of process lists and shell history; "none": send to the other
                         engines only
  --header LINE          extra request header line for the API (repeatable)
  --timeout SECONDS      time-out of each wait for a server (default 30)
  --cacert FILE          for the submissions, also trust the certificates in this PEM file (for
                         tests and benchmarks against an https server of one's own)

IndexNow (Bing, Yandex, Seznam, Naver and others)
  --indexnow-key KEY     send to IndexNow with this key (default: $QUORVEL_INDEXNOW_KEY); the
                         site serves it as KEY.txt at its root ("quorvel-push indexnow-key" makes one)
  --indexnow-key-location URL
                         where the key file is, when not at the root
  --indexnow-endpoint URL
                         default https://api.indexnow.org/indexnow

Google Indexing API
  --google-key FILE      send to Google with this service account's JSON key (default:
                         $QUORVEL_GOOGLE_KEY); the account must be an owner of the site in
                         Search Console
  --google-endpoint URL  default https://indexing.googleapis.com

Bing URL Submission API
  --bing-key KEY         send to Bing with this Bing Webmaster Tools API key (default:
                         $QUORVEL_BING_KEY); each site's remaining daily quota is asked first
                         and is the most sent to it
  --bing-endpoint URL    default https://ssl.bing.com/webmaster/api.svc/json

Sources (any number; each --sitemap and --links may be repeated)
  --page URL             a page whose links the rule picks (default: info.ini's collection URL)
  --rule REGEX           the rule; its first group is the address (default: info.ini's)
  --domain TEXT          put before every captured address (default: info.ini's main domain)
  --sitemap URL          a sitemap, sitemap index, .xml.gz, RSS or Atom feed (a URL or a file)
  --links FILE           a file of links, one per line ("-": standard input; "#" starts a comment)

Submission
  --per-link             one request per link to the API, the window's very request (default)
  --batch N              up to N links per request to the API, one per line (1 to 2000);
                         Google takes up to min(N, 100) links per batch request; IndexNow
                         always takes up to 10,000 links of one host per request, Bing 500 of
                         one site
  --retries N            tries again after a 5xx, 429 or no reply, with backoff or the wait the
                         reply's Retry-After asks for, at most 5 minutes (default 3)
  --connections N        keep up to N connections open and reuse them; per link, N requests
                         go at once, batches one at a time (1 to 64, default 2)
  --quota                only ask how much of today's quota is left (spends none), of Baidu
                         and of Bing (for the site of --domain, --page or info.ini)
  --dry-run              list what would be sent; send nothing

History
  --db PATH              the history database (default: quorvel-history.db beside info.ini
                         where it can be written, else in ~/.local/state/quorvel)
  --resubmit-after DAYS  skip links the engine accepted within DAYS days (default 7; 0: never)
  --force                send even the links accepted recently

Output
  --json                 one JSON object per link and a summary object on standard output
  --help                 this text
  --version              the version

Exit codes
  0  every link sent was accepted, or skipped as already sent
  1  some were refused or failed, or a source could not be read
  2  the quota ran out (the rest were not sent)
  3  bad usage, settings or database
  4  no link could be collected
With several engines, the highest code of any of them.
)";
}

std::string IndexNowKeyHelpText() {
  return R"(Usage: quorvel-push indexnow-key [--json]

Makes a new random IndexNow key (32 hex digits) and prints it with the name and content of the key
file. Serve that file at the root of every site whose links you submit, then run quorvel-push
with --indexnow-key KEY or QUORVEL_INDEXNOW_KEY=KEY.
)";
}

std::string HistoryHelpText() {
  return R"(Usage: quorvel-push history [--db PATH] [--config PATH] [--csv]

Lists every attempt in the history database: time (UTC), outcome, HTTP status, engine ("baidu",
"indexnow", "google", "bing"), API site, link and the API's message. --csv writes them as CSV with a header line
(time, site, link, http_status, outcome, message, engine).
)";
}

}  // namespace quorvel::cli
