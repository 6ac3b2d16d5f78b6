#pragma once
// One engine's part of a push run: the order of its links, what the history remembers of it
// (skips, a spent quota, a pause after failing runs), sending, its history rows and summary.
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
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

// `history` may be null (a dry run without a database). `stop` ends the sending early (a signal,
// --deadline).
TargetRun RunTarget(const Target& target, const std::vector<Link>& links, History* history,
                    Reporter& reporter, const CliOptions& options, CliContext& ctx,
                    const RunStop& stop);

}  // namespace quorvel::cli
