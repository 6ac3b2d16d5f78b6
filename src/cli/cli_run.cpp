#include "cli/cli_run.h"

#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/build_info.h"
#include "app/settings_file.h"
#include "cli/baidu_target.h"
#include "cli/cli_options.h"
#include "cli/history.h"
#include "cli/history_command.h"
#include "cli/link_sources.h"
#include "cli/report.h"
#include "cli/submitter.h"
#include "platform/files.h"
#include "text/encoding.h"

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
  Text api;
  Text extraHeaders;  // CR LF separated
  fs::path dbPath;
};

// Reads info.ini. A missing default file is no error (every value may come from flags); a file
// named by --config must be readable.
bool ReadSettings(Setup& s, const CliContext& ctx, std::string& error) {
  s.configPath = s.options.config ? fs::path(*s.options.config) : ctx.executableDir / "info.ini";
  const platform::FileRead file = platform::ReadWholeFile(s.configPath);
  if (file.status == platform::ReadStatus::Missing && !s.options.config) return true;
  if (file.status != platform::ReadStatus::Ok) {
    error = "cannot read the settings file " + s.configPath.string();
    return false;
  }
  if (file.bytes.size() > kMaxSettingsBytes) {
    error = "the settings file " + s.configPath.string() + " is larger than 1 MiB";
    return false;
  }
  s.ini = ParseSettingsText(TextFromBytes(file.bytes));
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

int Fail(CliContext& ctx, const std::string& message) {
  ctx.err << "quorvel-push: " << message << "\n";
  return kExitUsage;
}

int RunHistory(const Setup& s, CliContext& ctx) {
  std::string error;
  const std::unique_ptr<History> history = History::Open(s.dbPath.string(), error);
  if (!history) return Fail(ctx, error);
  if (!WriteHistory(*history, s.options.csv, ctx.out, error)) return Fail(ctx, error);
  return kExitOk;
}

int RunQuota(const BaiduTarget& target, const Setup& s, CliContext& ctx) {
  const SendResult result = target.QueryQuota();
  const auto& remain = result.verdict.remain;
  if (s.options.json) {
    nlohmann::json reply = {{"remain", remain ? nlohmann::json(*remain) : nlohmann::json(nullptr)},
                            {"http_status", result.httpStatus},
                            {"message", result.verdict.message}};
    ctx.out << reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else if (remain) {
    ctx.out << "remaining quota: " << *remain << "\n";
  }
  if (remain) return kExitOk;
  ctx.err << "quorvel-push: the API told no quota";
  if (!result.verdict.message.empty()) ctx.err << ": " << result.verdict.message;
  ctx.err << "\n";
  return kExitRefused;
}

int RunPush(Setup& s, CliContext& ctx) {
  const CliOptions& o = s.options;
  const std::vector<SourceSpec> specs = Sources(s);
  for (const SourceSpec& spec : specs) {
    if (spec.kind == SourceKind::Page && spec.location.empty()) {
      return Fail(ctx,
                  "nothing to collect: give --page, --sitemap or --links, or set the collection "
                  "URL in the window (info.ini " +
                      s.configPath.string() + ")");
    }
  }
  if (s.api.empty() && !o.dryRun) {
    return Fail(ctx,
                "no API address: give --api, set QUORVEL_API, or set the webmaster-tools address "
                "in the window");
  }

  // The history: needed to send; a dry run only reads one that is there.
  std::unique_ptr<History> history;
  std::string error;
  std::error_code ec;
  if (!o.dryRun || fs::exists(s.dbPath, ec)) {
    history = History::Open(s.dbPath.string(), error);
    if (!history) return Fail(ctx, error);
  }

  Reporter reporter({.out = ctx.out,
                     .err = ctx.err,
                     .json = o.json,
                     .terminal = ctx.errIsTerminal,
                     .dryRun = o.dryRun});
  const Collection collection =
      CollectLinks(specs, {.timeoutSeconds = o.timeoutSeconds, .standardInput = &ctx.in});
  reporter.Sources(collection);
  if (collection.links.empty()) {
    reporter.Error("no link could be collected");
    reporter.Finish(std::nullopt, "", kExitNoLinks);
    return kExitNoLinks;
  }

  const BaiduTarget target({.api = s.api,
                            .extraHeaders = s.extraHeaders,
                            .batch = static_cast<std::size_t>(o.batch),
                            .timeoutSeconds = o.timeoutSeconds});
  const std::string site = s.api.empty() ? std::string() : target.Site();
  std::unordered_set<std::string> recent;
  if (history && !o.force && o.resubmitAfterDays > 0 && !site.empty() &&
      !history->AcceptedSince(site, ctx.now() - o.resubmitAfterDays * kSecondsPerDay, recent,
                              error)) {
    return Fail(ctx, error);
  }
  std::vector<Link> toSend;
  for (const Link& link : collection.links) {
    if (recent.contains(link.shown)) {
      reporter.Result(link, {.outcome = Outcome::Skipped});
    } else {
      toSend.push_back(link);
    }
  }
  const int sourceExit = reporter.SourceErrors() > 0 ? kExitRefused : kExitOk;
  if (o.dryRun) {
    for (const Link& link : toSend) reporter.Result(link, {.outcome = Outcome::WouldSend});
    reporter.Finish(std::nullopt, "", sourceExit);
    return sourceExit;
  }

  reporter.Begin(toSend.size());
  std::string historyError;
  const SubmitSummary summary = SubmitOverConnections(
      target, toSend, {.retries = o.retries, .backoff = ctx.backoff, .sleep = ctx.sleep},
      {.onAttempt =
           [&](std::span<const Link> links, const SendResult& result) {
             std::vector<AttemptRecord> rows;
             rows.reserve(links.size());
             const std::int64_t now = ctx.now();
             for (std::size_t i = 0; i < links.size(); ++i) {
               const LinkVerdict v =
                   i < result.verdict.links.size() ? result.verdict.links[i] : LinkVerdict{};
               rows.push_back({.time = now,
                               .site = site,
                               .link = links[i].shown,
                               .httpStatus = result.httpStatus,
                               .outcome = std::string(OutcomeName(v.outcome)),
                               .message = v.message});
             }
             return history->Record(rows, historyError);
           },
       .onResult = [&](const Link& link, const LinkResult& r) { reporter.Result(link, r); }},
      o.connections);

  int exitCode = sourceExit;
  const std::size_t sent = toSend.size() - reporter.Count(Outcome::NotSent);
  if (summary.aborted) {
    reporter.Error(historyError);
    exitCode = kExitUsage;
  } else if (summary.quotaExhausted) {
    exitCode = kExitQuota;
  } else if (reporter.Count(Outcome::Accepted) < sent || reporter.Count(Outcome::NotSent) > 0) {
    exitCode = kExitRefused;
  }
  reporter.Finish(summary.remain, summary.stopReason, exitCode);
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
  const bool historyCommand = !args.empty() && args[0] == "history";
  switch (s.options.command) {
    case Command::Help:
      ctx.out << (historyCommand ? HistoryHelpText() : HelpText());
      return kExitOk;
    case Command::Version:
      ctx.out << "quorvel-push " << ProgramVersion() << "\n";
      return kExitOk;
    case Command::Push:
    case Command::History:
      break;
  }
  std::string error;
  if (!ReadSettings(s, ctx, error)) return Fail(ctx, error);
  s.dbPath =
      s.options.db ? fs::path(*s.options.db) : s.configPath.parent_path() / "quorvel-history.db";
  if (s.options.command == Command::History) return RunHistory(s, ctx);

  const std::optional<std::string> fromEnvironment =
      ctx.environment ? ctx.environment("QUORVEL_API") : std::nullopt;
  s.api = s.options.api                                  ? FromArgument(*s.options.api)
          : fromEnvironment && !fromEnvironment->empty() ? FromArgument(*fromEnvironment)
                                                         : s.ini.webmasterApi;
  for (const std::string& line : s.options.headers) {
    s.extraHeaders += (s.extraHeaders.empty() ? "" : "\r\n") + FromArgument(line);
  }
  if (s.options.quota) {
    if (s.api.empty()) return Fail(ctx, "--quota needs an API address");
    return RunQuota(BaiduTarget({.api = s.api,
                                 .extraHeaders = s.extraHeaders,
                                 .timeoutSeconds = s.options.timeoutSeconds}),
                    s, ctx);
  }
  return RunPush(s, ctx);
}

}  // namespace quorvel::cli
