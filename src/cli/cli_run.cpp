#include "cli/cli_run.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/cli_options.h"
#include "cli/engine_messages.h"
#include "cli/gbk_settings.h"
#include "cli/history_command.h"
#include "cli/page_check.h"
#include "cli/quota_command.h"
#include "cli/report.h"
#include "cli/report_command.h"
#include "cli/sites_file.h"
#include "cli/source_failure.h"
#include "cli/status_report.h"
#include "cli/status_run.h"
#include "cli/submitter.h"
#include "cli/target_run.h"
#include "cli/visible_text.h"
#include "engines/baidu/baidu_engine.h"
#include "engines/baidu/baidu_target.h"
#include "engines/bing/bing_protocol.h"
#include "engines/engine_table.h"
#include "engines/indexnow/indexnow_key.h"
#include "engines/inspector.h"
#include "history/history.h"
#include "history/history_location.h"
#include "job/build_info.h"
#include "job/settings_file.h"
#include "net/curl_proxy.h"
#include "net/url.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "sources/link_sources.h"
#include "text/encoding.h"
#include "text/text_search.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;

struct Setup;
int RunSetup(Setup& s, CliContext& ctx);
int RunSites(const std::vector<std::string>& args, const CliOptions& o, CliContext& ctx);

constexpr std::size_t kMaxSettingsBytes = 1 << 20;

struct Setup {
  CliOptions options;
  fs::path configPath;
  Settings ini;
  std::optional<Settings> iniUtf8;  // info.ini's values as written, when GBK lost characters
  fs::path dbPath;
  Text caFile;
  Text proxy;                   // empty: the environment's
  std::string siteName;         // one site of a --sites file: its [NAME]
  RunTotals* totals = nullptr;  // that run's totals
  std::string historyNotice;    // the history beside info.ini was passed over: said once
  RunStop* stop = nullptr;      // the run's; its tokens end what waits inside a request or read
};

// What the command does with the history: only reading it lets a user read another's.
HistoryUse UseOfHistory(const CliOptions& o) {
  const bool reads = o.command == Command::History || o.command == Command::Report ||
                     (o.command == Command::Push && (o.dryRun || o.quota));
  return reads ? HistoryUse::Read : HistoryUse::Write;
}

// Says what was held for after a log's first line: the run's own notices, then main's.
void LogBegun(Setup& s, CliContext& ctx) {
  for (const std::string& notice : {MissingZoneNotice(ctx.environment), s.historyNotice}) {
    if (!notice.empty()) ctx.err << "quorvel-push: " << Visible(notice) << "\n";
  }
  s.historyNotice.clear();
  if (ctx.logBegun) ctx.logBegun();
}

// Why a file named by the user could not be read, when it is no regular file: a FIFO is refused
// rather than waited on.
std::string NotAFileNote(const platform::FileRead& file) {
  return file.notAFile ? ": " + Tr("not a regular file (a folder, a pipe or a device)") : "";
}

// Reads info.ini. A missing default file is no error (every value may come from flags); a file
// named by --config must be readable.
bool ReadSettings(Setup& s, const CliContext& ctx, std::string& error) {
  s.configPath =
      s.options.config ? platform::PathFromUtf8(*s.options.config) : ctx.executableDir / "info.ini";
  const platform::FileRead file = platform::ReadWholeFile(s.configPath);
  if (file.status == platform::ReadStatus::Missing && !s.options.config) return true;
  if (file.status != platform::ReadStatus::Ok) {
    error = Tr("cannot read the settings file {}", platform::Utf8FromPath(s.configPath)) +
            NotAFileNote(file);
    return false;
  }
  if (file.bytes.size() > kMaxSettingsBytes) {
    error = Tr("the settings file {} is larger than 1 MiB", platform::Utf8FromPath(s.configPath));
    return false;
  }
  DecodedSettingsFile decoded = DecodeSettingsFile(file.bytes);
  s.ini = ParseSettingsText(decoded.text);
  if (decoded.encoding == SettingsEncoding::Utf8Lossy) s.iniUtf8 = std::move(decoded.utf8Values);
  return true;
}

std::vector<SourceSpec> Sources(const Setup& s) {
  const CliOptions& o = s.options;
  std::vector<SourceSpec> specs;
  if (o.page || (o.sitemaps.empty() && o.linkFiles.empty())) {
    specs.push_back({.kind = SourceKind::Page,
                     .location = o.page ? Cp936FromArgument(*o.page) : s.ini.collectUrl,
                     .rule = o.rule ? Cp936FromArgument(*o.rule) : s.ini.collectRule,
                     .domain = o.domain ? Cp936FromArgument(*o.domain) : s.ini.mainDomain});
  }
  for (const std::string& sitemap : o.sitemaps) {
    specs.push_back({.kind = SourceKind::Sitemap, .location = sitemap});
  }
  for (const std::string& file : o.linkFiles) {
    specs.push_back({.kind = SourceKind::LinksFile, .location = file});
  }
  return specs;
}

int RunIndexNowKey(const CliOptions& o, CliContext& ctx) {
  const std::optional<std::string> key = NewIndexNowKey();
  if (!key) {
    ctx.err << "quorvel-push: " << Tr("no random source to make a key from") << "\n";
    return kExitUsage;
  }
  const std::string file = IndexNowKeyFileName(*key);
  if (o.json) {
    ctx.out << nlohmann::json{{"key", *key}, {"key_file", file}, {"content", *key}}.dump() << "\n";
    return kExitOk;
  }
  ctx.out << Tr(
      "key:       {}\n"
      "key file:  {}\n"
      "content:   {}\n"
      "Serve the key file at the root of every site you submit (https://<host>/{}),\n"
      "then run quorvel-push with --indexnow-key {} or QUORVEL_INDEXNOW_KEY={}.\n",
      *key, file, *key, file, *key, *key);
  return kExitOk;
}

ExitCode Fail(CliContext& ctx, const std::string& message) {
  ctx.err << "quorvel-push: " << message << "\n";
  return kExitUsage;
}

int RunHistory(const Setup& s, CliContext& ctx) {
  std::string error;
  const std::unique_ptr<History> history =
      OpenHistoryAt(s.dbPath, HistoryUse::Read, s.options.db.has_value(), error);
  if (!history) return Fail(ctx, error + OtherDatabase());
  const std::function<ZoneAt(std::int64_t)> zoneAt = ctx.zoneAt ? ctx.zoneAt : SystemZoneAt;
  if (!WriteHistory(*history, {.csv = s.options.csv, .zoneAt = zoneAt}, ctx.out, error)) {
    return Fail(ctx, error);
  }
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

// A proxy the run can use: an address libcurl takes, or none at all.
bool IsRunProxy(const std::string& proxy) { return proxy == kDirectProxy || IsProxyUrl(proxy); }

std::string BadProxy(const std::string& proxy) {
  return Tr(
      "--proxy wants http://, https://, socks5:// or socks5h://, a host, and a port from 1 "
      "to 65535 when one is written, not \"{}\"",
      ShownProxy(proxy));
}

// The environment's proxies, as libcurl would read them for a run without --proxy: one it would
// refuse fails every request with words that quote it, password and all, so it is refused first.
std::optional<std::string> BadEnvironmentProxy(const EngineEnvironment& environment) {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const std::optional<std::string> proxy = environment(name);
    if (proxy && !IsEnvironmentProxy(*proxy)) {
      return Tr(
          "the environment's {} is no proxy curl can use (http://, https://, socks4://, "
          "socks4a://, socks5:// or socks5h://, a host, and a port from 1 to 65535 when one "
          "is written): \"{}\"",
          name, ShownProxy(*proxy));
    }
  }
  return std::nullopt;
}

// The proxy of one engine's requests: its own (--proxy ENGINE=URL), else the run's.
Text EngineProxy(const Setup& s, std::string_view engine) {
  const auto own = s.options.engineProxies.find(std::string(engine));
  return own != s.options.engineProxies.end() ? own->second : s.proxy;
}

// The engine as the run's first line names it, with its proxy when it has one of its own or the
// run's.
std::string EngineWithProxy(const Setup& s, const std::string& engine) {
  const Text proxy = EngineProxy(s, engine);
  if (proxy.empty()) return engine;
  if (proxy == kDirectProxy) return Tr("{} (no proxy)", engine);
  return Tr("{} (through {})", engine, ShownAddress(proxy));
}

// How an engine's requests travel in this run.
Transport RunTransport(const Setup& s, const CliContext& ctx, std::string_view engine = {}) {
  return {.timeoutSeconds = s.options.timeoutSeconds,
          .caFile = s.caFile,
          .proxy = EngineProxy(s, engine),
          .now = ctx.now,
          .stop = s.stop->AbortToken()};
}

struct RunEngines {
  std::vector<std::unique_ptr<Target>> targets;
  std::vector<std::unique_ptr<Inspector>> inspectors;  // of the engines that tell pages' states
};

// The engines this run sends to: each of the engine table that is given its key, in the table's
// order. False with `error` set when an engine is given what it cannot use.
bool MakeEngines(const Setup& s, const CliContext& ctx, const EngineEnvironment& environment,
                 RunEngines& engines, std::string& error) {
  const EngineInputs inputs{.given = s.options.engineOptions,
                            .environment = environment,
                            .settingsApi = s.ini.webmasterApi,
                            .batch = static_cast<std::size_t>(s.options.batch),
                            .transport = RunTransport(s, ctx),
                            .quotaSite = BingQuotaSite(s),
                            .keyFileAddress = ctx.keyFileAddress};
  for (const EngineDescription* engine : Engines()) {
    EngineInputs own = inputs;
    own.transport = RunTransport(s, ctx, engine->name);
    EngineSetup setup = engine->setup(own);
    if (!setup.error.empty()) {
      error = std::move(setup.error);
      return false;
    }
    if (setup.target) engines.targets.push_back(std::move(setup.target));
    if (setup.inspector) engines.inspectors.push_back(std::move(setup.inspector));
  }
  return true;
}

// The history, made with its folder on first use; null with the error said.
std::unique_ptr<History> OpenHistory(const Setup& s, CliContext& ctx) {
  std::string error;
  std::unique_ptr<History> history =
      OpenHistoryAt(s.dbPath, UseOfHistory(s.options), s.options.db.has_value(), error);
  if (!history) Fail(ctx, error + OtherDatabase());
  return history;
}

// Says that nothing could be collected from where the settings point, or nothing.
std::optional<ExitCode> CheckSources(const Setup& s, CliContext& ctx,
                                     const std::vector<SourceSpec>& specs) {
  for (const SourceSpec& spec : specs) {
    if (spec.kind == SourceKind::Page && spec.location.empty()) {
      return Fail(ctx,
                  Tr("nothing to collect: give --page, --sitemap or --links, or set the collection "
                     "URL in the window (info.ini {})",
                     platform::Utf8FromPath(s.configPath)));
    }
  }
  return std::nullopt;
}

Collection Collect(const Setup& s, CliContext& ctx, const std::vector<SourceSpec>& specs) {
  return CollectLinks(specs, {.timeoutSeconds = s.options.timeoutSeconds,
                              // The process's own is read so that a stop ends the wait.
                              .standardInput = &ctx.in == &std::cin ? nullptr : &ctx.in,
                              .proxy = s.proxy,
                              .caFile = s.caFile,
                              .stop = s.stop->StopToken(),
                              .abort = s.stop->AbortToken()});
}

// The code of a run its stop ended before it had links to send; none while it may go on.
std::optional<ExitCode> StoppedExit(const RunStop& stop) {
  switch (stop.Cause()) {
    case StopCause::None:
      return std::nullopt;
    case StopCause::Deadline:
      return kExitRefused;
    case StopCause::Interrupt:
      return kExitInterrupted;
    case StopCause::Terminate:
      return kExitTerminated;
  }
  return std::nullopt;
}

// The links the history knows for an engine's site, as a source would give them.
bool HistoryLinks(History& history, const Inspector& inspector, std::vector<Link>& links,
                  std::string& error) {
  std::vector<std::string> known;
  if (!history.KnownLinks(inspector.Engine(), inspector.Site(), known, error)) return false;
  for (const std::string& link : known) links.push_back({.sent = link, .shown = link});
  return true;
}

ExitCode RunStatus(Setup& s, CliContext& ctx, const RunStop& stop, const RunEngines& run) {
  const CliOptions& o = s.options;
  std::string without;
  for (const std::unique_ptr<Target>& target : run.targets) {
    if (!target->Description().tellsIndex) {
      without += (without.empty() ? "" : ", ") + target->Engine();
    }
  }
  if (run.inspectors.empty()) return Fail(ctx, NoStateEngineMessage());
  const std::vector<SourceSpec> specs = Sources(s);
  if (!o.fromHistory) {
    if (const std::optional<ExitCode> bad = CheckSources(s, ctx, specs)) return *bad;
  }
  const std::unique_ptr<History> history = OpenHistory(s, ctx);
  if (!history) return kExitUsage;
  StatusReporter reporter(ctx.out, ctx.err, o.json);
  if (!without.empty()) reporter.NoState(without);
  Collection collection;
  bool sourceFailed = false;
  if (!o.fromHistory) {
    collection = Collect(s, ctx, specs);
    for (const SourceReport& source : collection.sources) {
      if (!source.error.empty()) {
        sourceFailed = true;
        reporter.Error(source.name + ": " + SourceFailureOf(source).words);
      } else if (!source.note.empty()) {
        reporter.Error(source.name + ": " + source.note);
      }
      for (const std::string& skipped : source.skipped)
        reporter.Error(source.name + ": " + skipped);
    }
    if (collection.links.empty()) {
      if (const std::optional<ExitCode> stopped = StoppedExit(stop)) return *stopped;
      reporter.Error(Tr("no link could be collected"));
      return kExitNoLinks;
    }
  }
  ExitCode exitCode = sourceFailed ? kExitRefused : kExitOk;
  for (const std::unique_ptr<Inspector>& inspector : run.inspectors) {
    std::vector<Link> links = collection.links;
    std::string error;
    if (o.fromHistory && !HistoryLinks(*history, *inspector, links, error)) {
      reporter.Error(error + OtherDatabase());
      return kExitUsage;
    }
    const StatusPart part = RunInspections(*inspector, links, *history, reporter, o, ctx, stop);
    exitCode = std::max(exitCode, part.exitCode);
    if (part.aborted) break;
  }
  return exitCode;
}

// Every page an engine would get in this run is checked before any engine's request: each
// engine's links in its order, until --max of them passed for it. Null (said) when the history
// cannot be read or written.
std::unique_ptr<PageCheck> CheckPages(const Setup& s, CliContext& ctx, const RunStop& stop,
                                      const std::vector<std::unique_ptr<Target>>& targets,
                                      const std::vector<Link>& links, History* history,
                                      Reporter& reporter) {
  const CliOptions& o = s.options;
  auto check = std::make_unique<PageCheck>(
      history, PageCheckOptions{.timeoutSeconds = o.timeoutSeconds,
                                .caFile = s.caFile,
                                .proxy = s.proxy,
                                .connections = o.connections,
                                .recheckSeconds = o.recheckPages.count(),
                                .now = ctx.now,
                                .stop = &stop});
  std::string error;
  if (!check->Load(error)) {
    reporter.Error(error + OtherDatabase());
    return nullptr;
  }
  for (const std::unique_ptr<Target>& target : targets) {
    std::vector<Link> candidates;
    if (!TargetCandidates(*target, links, history, o, ctx, candidates, error)) {
      reporter.Error(error + OtherDatabase());
      return nullptr;
    }
    std::size_t passed = 0;
    const int max = MaxFor(o, target->Engine());
    const std::size_t enough = max > 0 ? static_cast<std::size_t>(max) : candidates.size();
    // Pages checked for an engine before count too: their verdicts come from this run.
    for (const Link& link : candidates) {
      if (passed >= enough) break;
      if (const CheckedPage* page = check->Find(link.shown)) {
        if (!JudgeFor(*target, *page).Skips()) ++passed;
      }
    }
    if (passed >= enough) continue;
    check->Check(candidates, [&](const Link& link) {
      if (!JudgeFor(*target, *check->Find(link.shown)).Skips()) ++passed;
      return passed < enough;
    });
  }
  const PageCheckCounts& counts = check->Counts();
  reporter.PageCheckDone(counts.fetched, counts.notModified, counts.reused);
  if (!o.dryRun && !check->Save(error)) {
    reporter.Error(Tr("the history could not be written: {}{}", error, OtherDatabase()));
    return nullptr;
  }
  return check;
}

ExitCode RunPush(Setup& s, CliContext& ctx, const RunStop& stop, RunEngines run) {
  const CliOptions& o = s.options;
  std::vector<std::unique_ptr<Target>>& targets = run.targets;
  const std::vector<SourceSpec> specs = Sources(s);
  if (const std::optional<ExitCode> bad = CheckSources(s, ctx, specs)) return *bad;
  if (targets.empty()) {
    if (!o.dryRun) return Fail(ctx, NoEngineMessage());
    // A dry run without any engine lists every link.
    targets.push_back(std::make_unique<BaiduTarget>(kBaiduEngine, BaiduTargetOptions{}));
  }

  // The history: needed to send; a dry run only reads one that is there.
  std::unique_ptr<History> history;
  std::error_code ec;
  if (!o.dryRun || fs::exists(s.dbPath, ec)) {
    // Nothing is sent that could not be remembered.
    history = OpenHistory(s, ctx);
    if (!history) return kExitUsage;
  }

  Reporter reporter({.out = ctx.out,
                     .err = ctx.err,
                     .json = o.json,
                     .terminal = ctx.errIsTerminal,
                     .dryRun = o.dryRun,
                     .severalTargets = targets.size() > 1,
                     .pageCheck = o.pageCheck,
                     .siteName = s.siteName,
                     .totals = s.totals});
  const std::int64_t started = ctx.now();
  const Collection collection = Collect(s, ctx, specs);
  if (!ctx.errIsTerminal) {
    // A log (cron's mail, the journal) tells when the run began and what it was about.
    const std::function<ZoneAt(std::int64_t)> zoneAt = ctx.zoneAt ? ctx.zoneAt : SystemZoneAt;
    std::string engines;
    for (const std::unique_ptr<Target>& target : targets) {
      engines += (engines.empty() ? "" : ", ") + EngineWithProxy(s, target->Engine());
    }
    ctx.err << Tr("quorvel-push {}: {}; {} links", LocalTimeText(started, zoneAt(started)),
                  o.dryRun ? Tr("dry run") : engines, collection.links.size())
            << "\n";
    LogBegun(s, ctx);
  }
  reporter.Sources(collection);
  if (collection.links.empty()) {
    // Stopped while the sources were read (a pipe's writer waited for, a fetch cut off): ended
    // as any stopped run is, with its summary.
    if (const std::optional<ExitCode> stopped = StoppedExit(stop)) {
      reporter.Finish({.stopReason = StopReason(stop.Cause()), .exitCode = *stopped});
      return *stopped;
    }
    reporter.Error(Tr("no link could be collected"));
    reporter.Finish({.exitCode = kExitNoLinks});
    return kExitNoLinks;
  }

  std::unique_ptr<PageCheck> check;
  if (o.pageCheck) {
    check = CheckPages(s, ctx, stop, targets, collection.links, history.get(), reporter);
    if (!check) return kExitUsage;
  }

  // Each engine in turn; one whose quota runs out or that refuses the run leaves the next one
  // its turn. Only a history that cannot be written ends the run.
  ExitCode exitCode = kExitOk;
  for (const std::unique_ptr<Target>& target : targets) {
    const Text proxy = EngineProxy(s, target->Engine());
    reporter.EngineProxy(proxy.empty() ? std::string() : ShownAddress(proxy));
    const TargetRun part = RunTarget(*target, collection.links, history.get(), reporter, s.options,
                                     ctx, stop, check.get());
    exitCode = std::max(exitCode, part.exitCode);
    if (part.aborted) break;
  }
  return exitCode;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CliContext& ctx) {
  SetMessageLanguage(ctx.language);
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) {
    ctx.err << "quorvel-push: " << parsed.error << "\n"
            << Tr("Try \"quorvel-push --help\".") << "\n";
    return kExitUsage;
  }
  Setup s{.options = parsed.options};
  if ((s.options.json || s.options.csv) && ctx.dataOutput) ctx.dataOutput();
  const std::string command = args.empty() ? std::string() : args[0];
  switch (s.options.command) {
    case Command::Help:
      ctx.out << (command == "history"        ? HistoryHelpText()
                  : command == "report"       ? ReportHelpText()
                  : command == "indexnow-key" ? IndexNowKeyHelpText()
                  : command == "status"       ? StatusHelpText()
                                              : HelpText());
      return kExitOk;
    case Command::IndexNowKey:
      return RunIndexNowKey(s.options, ctx);
    case Command::Version:
      ctx.out << "quorvel-push " << ProgramVersion() << "\n";  // NOLINT: no words to translate
      return kExitOk;
    case Command::Push:
    case Command::Status:
    case Command::History:
    case Command::Report:
      break;
  }
  if (s.options.sitesFile) return RunSites(args, s.options, ctx);
  return RunSetup(s, ctx);
}

namespace {

int RunSetup(Setup& s, CliContext& ctx) {
  std::string error;
  if (!ReadSettings(s, ctx, error)) return Fail(ctx, error);
  if (s.options.db) {
    s.dbPath = platform::PathFromUtf8(*s.options.db);
  } else {
    const HistoryLocation location = DefaultHistoryLocation(
        s.configPath.parent_path(), ctx.environment, UseOfHistory(s.options));
    if (location.path.empty()) return Fail(ctx, location.error);
    s.dbPath = location.path;
    s.historyNotice = location.notice;
  }
  // A log's first line comes first; the other commands and a terminal write none.
  if (s.options.command != Command::Push || s.options.quota || ctx.errIsTerminal) {
    LogBegun(s, ctx);
  }
  if (s.options.command == Command::History) return RunHistory(s, ctx);
  if (s.options.command == Command::Report) return RunReport(s.dbPath, s.options, ctx);

  const EngineEnvironment environment = [&ctx](const char* name) -> std::optional<std::string> {
    std::optional<std::string> value = ctx.environment ? ctx.environment(name) : std::nullopt;
    return value && !value->empty() ? value : std::nullopt;
  };
  if (const std::optional<std::string> lost =
          SettingGbkCannotHold(s.options, s.iniUtf8, environment)) {
    return Fail(ctx, *lost);
  }
  if (s.options.caFile) s.caFile = *s.options.caFile;
  if (s.options.proxy) {
    if (!IsRunProxy(*s.options.proxy)) return Fail(ctx, BadProxy(*s.options.proxy));
    s.proxy = *s.options.proxy;
  }
  for (const auto& [engine, proxy] : s.options.engineProxies) {
    if (!IsRunProxy(proxy)) return Fail(ctx, BadProxy(proxy));
  }
  if (!s.options.proxy) {
    if (const std::optional<std::string> bad = BadEnvironmentProxy(environment)) {
      return Fail(ctx, *bad);
    }
  }
  RunStop ownStop;
  RunStop& stop = ctx.stop != nullptr ? *ctx.stop : ownStop;
  s.stop = &stop;
  // A run of many sites has one deadline, set before its first site.
  if (s.options.deadline && s.siteName.empty()) stop.SetDeadline(*s.options.deadline);
  RunEngines engines;
  if (!MakeEngines(s, ctx, environment, engines, error)) return Fail(ctx, error);
  if (s.options.quota) return RunQuota(engines.targets, s.options.json, ctx.out, ctx.err);
  if (s.options.command == Command::Status) return RunStatus(s, ctx, stop, engines);
  return RunPush(s, ctx, stop, std::move(engines));
}

// The arguments of the run without its --sites and --site: every site's.
std::vector<std::string> SharedArguments(const std::vector<std::string>& args) {
  std::vector<std::string> shared;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--sites" || a == "--site") {
      ++i;
    } else if (!a.starts_with("--sites=") && !a.starts_with("--site=")) {
      shared.push_back(a);
    }
  }
  return shared;
}

int RunSites(const std::vector<std::string>& args, const CliOptions& o, CliContext& ctx) {
  const std::filesystem::path path = platform::PathFromUtf8(*o.sitesFile);
  const std::string shownPath = platform::Utf8FromPath(path);
  const platform::FileRead read = platform::ReadWholeFile(path);
  if (read.status != platform::ReadStatus::Ok) {
    return Fail(ctx, Tr("cannot read the sites file {}", shownPath) + NotAFileNote(read));
  }
  if (read.bytes.size() > kMaxSettingsBytes) {
    return Fail(ctx, Tr("the sites file {} is larger than 1 MiB", shownPath));
  }
  const SitesFile file = ParseSitesFile(read.bytes);
  if (!file.error.empty()) return Fail(ctx, Tr("the sites file {}: {}", shownPath, file.error));
  std::vector<const SiteSection*> sites;
  for (const SiteSection& site : file.sites) {
    if (!o.siteName || site.name == *o.siteName) sites.push_back(&site);
  }
  if (sites.empty()) {
    return Fail(ctx, Tr("the sites file {} has no site [{}]", shownPath, o.siteName.value_or("")));
  }
  const SiteOptionRules rules{
      .known =
          [names = OptionNames(Command::Push)](std::string_view option) {
            return std::find(names.begin(), names.end(), option) != names.end();
          },
      .takesValue = OptionTakesValue,
      .isEngine = [](std::string_view engine) { return FindEngine(engine) != nullptr; }};
  // Every site's arguments first: a file others may read that holds a secret sends nothing.
  std::vector<std::optional<std::vector<std::string>>> siteArgs;
  std::vector<std::string> errors(sites.size());
  std::vector<std::string> secrets;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    siteArgs.push_back(SiteArguments(file, *sites[i], rules, ctx.environment, secrets, errors[i]));
  }
  if (!secrets.empty() && read.othersMayRead) {
    return Fail(ctx, Tr("the sites file {} holds secrets ({}) and other users can read it: run "
                        "chmod 600 {}, or take them from the environment (KEY-env = VARIABLE)",
                        shownPath, secrets.front(), shownPath));
  }
  const std::vector<std::string> shared = SharedArguments(args);
  RunStop ownStop;
  RunStop& stop = ctx.stop != nullptr ? *ctx.stop : ownStop;
  if (o.deadline) stop.SetDeadline(*o.deadline);
  CliContext siteContext = ctx;
  siteContext.stop = &stop;
  RunTotals totals;
  int worst = kExitOk;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const std::string& name = sites[i]->name;
    if (!o.json) ctx.out << "[" << name << "]\n";
    ctx.err << "== [" << name << "] ==\n";
    ++totals.sites;
    std::string error = errors[i];
    ParsedCommandLine parsed;
    if (siteArgs[i]) {
      std::vector<std::string> all = shared;
      all.insert(all.end(), siteArgs[i]->begin(), siteArgs[i]->end());
      parsed = ParseCommandLine(all);
      error = parsed.error;
    }
    if (!error.empty()) {
      totals.siteErrors.push_back(std::string("[").append(name).append("] ").append(error));
      Fail(ctx, Tr("the sites file {}: [{}] {}", shownPath, name, error));
      worst = std::max(worst, static_cast<int>(kExitUsage));
      continue;
    }
    Setup s{.options = parsed.options, .siteName = name, .totals = &totals};
    worst = std::max(worst, RunSetup(s, siteContext));
    if (stop.Stopped()) break;
  }
  WriteTotals(totals, worst, o.json, ctx.out);
  return worst;
}

}  // namespace

}  // namespace quorvel::cli
