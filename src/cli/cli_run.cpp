#include "cli/cli_run.h"

#include <algorithm>
#include <functional>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/build_info.h"
#include "app/settings_file.h"
#include "cli/baidu_target.h"
#include "cli/bing_protocol.h"
#include "cli/cli_options.h"
#include "cli/engine_settings.h"
#include "cli/history.h"
#include "cli/history_command.h"
#include "cli/history_location.h"
#include "cli/indexnow_key.h"
#include "cli/indexnow_target.h"
#include "cli/link_sources.h"
#include "cli/quota_command.h"
#include "cli/report.h"
#include "cli/submitter.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "text/encoding.h"
#include "text/text_search.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxSettingsBytes = 1 << 20;
constexpr std::int64_t kSecondsPerDay = 86400;

// Texts from the command line are UTF-8; the logic's are CP936, as info.ini's.
Text FromArgument(const std::string& argument) {
  return IsUtf8(argument) ? Utf8ToCp936(argument) : argument;
}

struct Setup {
  CliOptions options;
  fs::path configPath;
  Settings ini;
  Text api;           // empty: no link-submission API in this run
  Text extraHeaders;  // CR LF separated
  fs::path dbPath;
  std::string indexNowKey;  // empty: no IndexNow
  Text indexNowEndpoint;
  Text caFile;
  EngineSettings engines;  // Google and Bing
};

// Reads info.ini. A missing default file is no error (every value may come from flags); a file
// named by --config must be readable.
bool ReadSettings(Setup& s, const CliContext& ctx, std::string& error) {
  s.configPath =
      s.options.config ? platform::PathFromUtf8(*s.options.config) : ctx.executableDir / "info.ini";
  const platform::FileRead file = platform::ReadWholeFile(s.configPath);
  if (file.status == platform::ReadStatus::Missing && !s.options.config) return true;
  if (file.status != platform::ReadStatus::Ok) {
    error = "cannot read the settings file " + platform::Utf8FromPath(s.configPath);
    return false;
  }
  if (file.bytes.size() > kMaxSettingsBytes) {
    error = "the settings file " + platform::Utf8FromPath(s.configPath) + " is larger than 1 MiB";
    return false;
  }
  s.ini = ParseSettingsText(DecodeSettingsFile(file.bytes).text);
  return true;
}

std::vector<SourceSpec> Sources(const Setup& s) {
  const CliOptions& o = s.options;
  std::vector<SourceSpec> specs;
  if (o.page || (o.sitemaps.empty() && o.linkFiles.empty())) {
    specs.push_back({.kind = SourceKind::Page,
                     .location = o.page ? FromArgument(*o.page) : s.ini.collectUrl,
                     .rule = o.rule ? FromArgument(*o.rule) : s.ini.collectRule,
                     .domain = o.domain ? FromArgument(*o.domain) : s.ini.mainDomain});
  }
  for (const std::string& sitemap : o.sitemaps) {
    specs.push_back({.kind = SourceKind::Sitemap, .location = sitemap});
  }
  for (const std::string& file : o.linkFiles) {
    specs.push_back({.kind = SourceKind::LinksFile, .location = file});
  }
  return specs;
}

bool IsHttpUrl(std::string_view url) {
  const std::string scheme = AsciiLower(url.substr(0, 8));
  return scheme.starts_with("http://") || scheme.starts_with("https://");
}

// The key from --indexnow-key or the environment, checked, and the addresses IndexNow needs.
bool ReadIndexNowSettings(Setup& s,
                          const std::function<std::optional<std::string>(const char*)>& environment,
                          std::string& error) {
  const CliOptions& o = s.options;
  const std::optional<std::string> key =
      o.indexNowKey ? o.indexNowKey : environment("QUORVEL_INDEXNOW_KEY");
  s.indexNowEndpoint = std::string(o.indexNowEndpoint.value_or(std::string(kIndexNowEndpoint)));
  if (!key) {
    if (o.indexNowKeyLocation || o.indexNowEndpoint) {
      error =
          "--indexnow-key-location and --indexnow-endpoint need an IndexNow key: give "
          "--indexnow-key or set QUORVEL_INDEXNOW_KEY";
      return false;
    }
    return true;
  }
  const char* from = o.indexNowKey ? "--indexnow-key" : "QUORVEL_INDEXNOW_KEY";
  if (!IsIndexNowKey(*key)) {
    error = std::string("the IndexNow key of ") + from +
            " must be 8 to 128 characters of a-z, A-Z, 0-9 and \"-\" (\"quorvel-push "
            "indexnow-key\" makes one)";
    return false;
  }
  if (!IsHttpUrl(s.indexNowEndpoint)) {
    error = "--indexnow-endpoint wants an http or https address, not \"" +
            std::string(s.indexNowEndpoint) + "\"";
    return false;
  }
  if (o.indexNowKeyLocation && !IsHttpUrl(*o.indexNowKeyLocation)) {
    error = "--indexnow-key-location wants an http or https address, not \"" +
            *o.indexNowKeyLocation + "\"";
    return false;
  }
  s.indexNowKey = *key;
  return true;
}

int RunIndexNowKey(const CliOptions& o, CliContext& ctx) {
  const std::optional<std::string> key = NewIndexNowKey();
  if (!key) {
    ctx.err << "quorvel-push: no random source to make a key from\n";
    return kExitUsage;
  }
  const std::string file = IndexNowKeyFileName(*key);
  if (o.json) {
    ctx.out << nlohmann::json{{"key", *key}, {"key_file", file}, {"content", *key}}.dump() << "\n";
    return kExitOk;
  }
  ctx.out << "key:       " << *key << "\n"
          << "key file:  " << file << "\n"
          << "content:   " << *key << "\n"
          << "Serve the key file at the root of every site you submit (https://<host>/" << file
          << "),\nthen run quorvel-push with --indexnow-key " << *key
          << " or QUORVEL_INDEXNOW_KEY=" << *key << ".\n";
  return kExitOk;
}

// Said after every failure to open the history.
constexpr const char* kOtherDatabase = " (another file: --db PATH)";

int Fail(CliContext& ctx, const std::string& message) {
  ctx.err << "quorvel-push: " << message << "\n";
  return kExitUsage;
}

int RunHistory(const Setup& s, CliContext& ctx) {
  std::string error;
  const std::unique_ptr<History> history = History::Open(platform::Utf8FromPath(s.dbPath), error);
  if (!history) return Fail(ctx, error + kOtherDatabase);
  if (!WriteHistory(*history, s.options.csv, ctx.out, error)) return Fail(ctx, error);
  return kExitOk;
}

// The site Bing's quota is asked for: that of the first address the settings give.
std::string BingQuotaSite(const Setup& s) {
  const CliOptions& o = s.options;
  std::vector<std::string> candidates = {o.domain.value_or(""), o.page.value_or(""),
                                         Cp936ToUtf8(s.ini.mainDomain),
                                         Cp936ToUtf8(s.ini.collectUrl)};
  candidates.insert(candidates.end(), o.sitemaps.begin(), o.sitemaps.end());
  for (const std::string& candidate : candidates) {
    if (std::string site = BingSite(candidate); !site.empty()) return site;
  }
  return {};
}

// The engines this run sends to: the link-submission API when an address is given, IndexNow
// when a key is.
std::vector<std::unique_ptr<Target>> Targets(const Setup& s, const CliContext& ctx) {
  const CliOptions& o = s.options;
  std::vector<std::unique_ptr<Target>> targets;
  if (!s.api.empty()) {
    targets.push_back(
        std::make_unique<BaiduTarget>(BaiduTargetOptions{.api = s.api,
                                                         .extraHeaders = s.extraHeaders,
                                                         .batch = static_cast<std::size_t>(o.batch),
                                                         .timeoutSeconds = o.timeoutSeconds,
                                                         .caFile = s.caFile,
                                                         .now = ctx.now}));
  }
  if (!s.indexNowKey.empty()) {
    targets.push_back(std::make_unique<IndexNowTarget>(
        IndexNowTargetOptions{.endpoint = s.indexNowEndpoint,
                              .key = s.indexNowKey,
                              .keyLocation = o.indexNowKeyLocation.value_or(""),
                              .timeoutSeconds = o.timeoutSeconds,
                              .caFile = s.caFile,
                              .now = ctx.now}));
  }
  AddEngineTargets(s.engines,
                   {.batch = static_cast<std::size_t>(o.batch),
                    .timeoutSeconds = o.timeoutSeconds,
                    .caFile = s.caFile,
                    .bingQuotaSite = BingQuotaSite(s),
                    .now = ctx.now},
                   targets);
  return targets;
}

struct TargetRun {
  int exitCode = kExitOk;
  bool aborted = false;  // the history could not be written
};

// One engine's part of the run: its own skips, sending, history rows and summary.
TargetRun RunTarget(const Target& target, const std::vector<Link>& links, History* history,
                    Reporter& reporter, const Setup& s, CliContext& ctx) {
  const CliOptions& o = s.options;
  const std::string engine = target.Engine();
  const std::string site = target.Site();
  const int sourceExit = reporter.SourceErrors() > 0 ? kExitRefused : kExitOk;
  std::unordered_set<std::string> recent;
  std::string error;
  if (history && !o.force && o.resubmitAfterDays > 0 && !site.empty() &&
      !history->AcceptedSince(engine, site, ctx.now() - o.resubmitAfterDays * kSecondsPerDay,
                              recent, error)) {
    reporter.Error(error + kOtherDatabase);
    return {.exitCode = kExitUsage, .aborted = true};
  }
  std::vector<Link> toSend;
  for (const Link& link : links) {
    if (!recent.contains(link.shown)) toSend.push_back(link);
  }
  reporter.Begin(toSend.size(), engine, site);
  for (const Link& link : links) {
    if (recent.contains(link.shown)) reporter.Result(link, {.outcome = Outcome::Skipped});
  }
  toSend = GroupedForRequests(target, toSend);
  if (o.dryRun) {
    for (const Link& link : toSend) reporter.Result(link, {.outcome = Outcome::WouldSend});
    reporter.Finish(std::nullopt, "", sourceExit);
    return {.exitCode = sourceExit};
  }

  std::string historyError;
  const SubmitSummary summary = SubmitOverConnections(
      target, toSend, {.retries = o.retries, .backoff = ctx.backoff, .sleep = ctx.sleep},
      {.onAttempt =
           [&](std::span<const Link> sent, const SendResult& result) {
             std::vector<AttemptRecord> rows;
             rows.reserve(sent.size());
             const std::int64_t now = ctx.now();
             for (std::size_t i = 0; i < sent.size(); ++i) {
               const LinkVerdict v =
                   i < result.verdict.links.size() ? result.verdict.links[i] : LinkVerdict{};
               rows.push_back({.time = now,
                               .site = site,
                               .link = sent[i].shown,
                               .httpStatus = result.httpStatus,
                               .outcome = std::string(OutcomeName(v.outcome)),
                               .message = v.message,
                               .engine = engine});
             }
             return history->Record(rows, historyError);
           },
       .onResult = [&](const Link& link, const LinkResult& r) { reporter.Result(link, r); }},
      o.connections);

  int exitCode = sourceExit;
  const std::size_t sent = toSend.size() - reporter.Count(Outcome::NotSent);
  if (summary.aborted) {
    reporter.Error(historyError + kOtherDatabase);
    exitCode = kExitUsage;
  } else if (summary.quotaExhausted) {
    exitCode = kExitQuota;
  } else if (reporter.Count(Outcome::Accepted) < sent || reporter.Count(Outcome::NotSent) > 0) {
    exitCode = kExitRefused;
  }
  reporter.Finish(summary.remain, summary.stopReason, exitCode);
  return {.exitCode = exitCode, .aborted = summary.aborted};
}

int RunPush(Setup& s, CliContext& ctx) {
  const CliOptions& o = s.options;
  const std::vector<SourceSpec> specs = Sources(s);
  for (const SourceSpec& spec : specs) {
    if (spec.kind == SourceKind::Page && spec.location.empty()) {
      return Fail(ctx,
                  "nothing to collect: give --page, --sitemap or --links, or set the collection "
                  "URL in the window (info.ini " +
                      platform::Utf8FromPath(s.configPath) + ")");
    }
  }
  std::vector<std::unique_ptr<Target>> targets = Targets(s, ctx);
  if (targets.empty()) {
    if (!o.dryRun) {
      return Fail(ctx,
                  "no API address: give --api, set QUORVEL_API, or set the webmaster-tools "
                  "address in the window; or give --indexnow-key, --google-key or --bing-key");
    }
    // A dry run without any engine lists every link.
    targets.push_back(std::make_unique<BaiduTarget>(BaiduTargetOptions{}));
  }

  // The history: needed to send; a dry run only reads one that is there.
  std::unique_ptr<History> history;
  std::string error;
  std::error_code ec;
  if (!o.dryRun || fs::exists(s.dbPath, ec)) {
    // The default place is made on first use (a --db in a missing folder is more likely a typo);
    // nothing is sent that could not be remembered.
    if (!s.options.db && !MakeHistoryFolder(s.dbPath, error)) return Fail(ctx, error);
    history = History::Open(platform::Utf8FromPath(s.dbPath), error);
    if (!history) return Fail(ctx, error + kOtherDatabase);
  }

  Reporter reporter({.out = ctx.out,
                     .err = ctx.err,
                     .json = o.json,
                     .terminal = ctx.errIsTerminal,
                     .dryRun = o.dryRun,
                     .severalTargets = targets.size() > 1});
  const Collection collection =
      CollectLinks(specs, {.timeoutSeconds = o.timeoutSeconds, .standardInput = &ctx.in});
  reporter.Sources(collection);
  if (collection.links.empty()) {
    reporter.Error("no link could be collected");
    reporter.Finish(std::nullopt, "", kExitNoLinks);
    return kExitNoLinks;
  }

  // Each engine in turn; one whose quota runs out or that refuses the run leaves the next one
  // its turn. Only a history that cannot be written ends the run.
  int exitCode = kExitOk;
  for (const std::unique_ptr<Target>& target : targets) {
    const TargetRun run = RunTarget(*target, collection.links, history.get(), reporter, s, ctx);
    exitCode = std::max(exitCode, run.exitCode);
    if (run.aborted) break;
  }
  return exitCode;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CliContext& ctx) {
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) {
    ctx.err << "quorvel-push: " << parsed.error << "\nTry \"quorvel-push --help\".\n";
    return kExitUsage;
  }
  Setup s{.options = parsed.options};
  const std::string command = args.empty() ? std::string() : args[0];
  switch (s.options.command) {
    case Command::Help:
      ctx.out << (command == "history"        ? HistoryHelpText()
                  : command == "indexnow-key" ? IndexNowKeyHelpText()
                                              : HelpText());
      return kExitOk;
    case Command::IndexNowKey:
      return RunIndexNowKey(s.options, ctx);
    case Command::Version:
      ctx.out << "quorvel-push " << ProgramVersion() << "\n";
      return kExitOk;
    case Command::Push:
    case Command::History:
      break;
  }
  std::string error;
  if (!ReadSettings(s, ctx, error)) return Fail(ctx, error);
  if (s.options.db) {
    s.dbPath = platform::PathFromUtf8(*s.options.db);
  } else {
    const HistoryLocation location =
        DefaultHistoryLocation(s.configPath.parent_path(), ctx.environment);
    if (location.path.empty()) return Fail(ctx, location.error);
    s.dbPath = location.path;
  }
  if (s.options.command == Command::History) return RunHistory(s, ctx);

  const auto environment = [&ctx](const char* name) -> std::optional<std::string> {
    std::optional<std::string> value = ctx.environment ? ctx.environment(name) : std::nullopt;
    return value && !value->empty() ? value : std::nullopt;
  };
  const std::optional<std::string> fromEnvironment = environment("QUORVEL_API");
  s.api = s.options.api     ? FromArgument(*s.options.api)
          : fromEnvironment ? FromArgument(*fromEnvironment)
                            : s.ini.webmasterApi;
  if (s.options.api == "none") s.api.clear();
  for (const std::string& line : s.options.headers) {
    s.extraHeaders += (s.extraHeaders.empty() ? "" : "\r\n") + FromArgument(line);
  }
  if (s.options.caFile) s.caFile = *s.options.caFile;
  if (!ReadIndexNowSettings(s, environment, error)) return Fail(ctx, error);
  if (!ReadEngineSettings(s.options, environment, s.engines, error)) return Fail(ctx, error);
  if (s.options.quota) return RunQuota(Targets(s, ctx), s.options.json, ctx.out, ctx.err);
  return RunPush(s, ctx);
}

}  // namespace quorvel::cli
