#pragma once
// One engine's part of a push run: the order of its links, what the history remembers of it
// (skips, a spent quota, a pause after failing runs), sending, its history rows and summary.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/page_check.h"
#include "cli/report.h"
#include "cli/run_stop.h"
#include "engines/link_outcome.h"
#include "engines/target.h"
#include "history/history.h"

namespace quorvel::cli {

// Said after every failure to open, read or write the history.
std::string OtherDatabase();

struct TargetRun {
  ExitCode exitCode = kExitOk;
  bool aborted = false;  // the history could not be read or written
};

// The history's rows of one request, one per link sent: its verdict's outcome, message and reason
// as the history keeps them (a link the verdict does not name failed, for no reason known).
std::vector<AttemptRecord> AttemptRows(std::span<const Link> sent, const SendResult& result,
                                       std::int64_t time, const std::string& site,
                                       const std::string& engine);

// The links `target` would get in this run, in order, before any page check: none when an earlier
// run paused it (a dry run shows them all). False with `error` when the history cannot be read.
bool TargetCandidates(const Target& target, const std::vector<Link>& links, History* history,
                      const CliOptions& options, CliContext& ctx, std::vector<Link>& candidates,
                      std::string& error);

// Reads a checked page for `target`.
PageJudgement JudgeFor(const Target& target, const CheckedPage& checked);

// `history` may be null (a dry run without a database). `stop` ends the sending early (a signal,
// --deadline). With `check`, a link goes out only once its page passed for this engine: a page
// the engine could not index is skipped with its reason, one that redirects or names a canonical
// address on the site is sent as that address, and one left unchecked waits for the next run.
TargetRun RunTarget(const Target& target, const std::vector<Link>& links, History* history,
                    Reporter& reporter, const CliOptions& options, CliContext& ctx,
                    const RunStop& stop, const PageCheck* check = nullptr);

}  // namespace quorvel::cli
