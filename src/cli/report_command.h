#pragma once
// "quorvel-push report": the history as one HTML page and CSV files a site owner can read.
#include <filesystem>

#include "cli/cli_options.h"
#include "cli/cli_run.h"

namespace quorvel::cli {

// Reads the history at `db` and writes what `options` asks for (--html, --csv) for the last
// --days local days up to `context.now`. Returns the exit code.
int RunReport(const std::filesystem::path& db, const CliOptions& options, CliContext& context);

}  // namespace quorvel::cli
