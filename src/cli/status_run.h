#pragma once
// The status command's part for one engine that can tell what it indexed: the order of the
// inspections (never asked first, then asked longest ago), the day's budget the history counts,
// the minute's pace, the answers kept in the history and told.
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/run_stop.h"
#include "engines/inspector.h"
#include "history/history.h"

namespace quorvel::cli {

class StatusReporter;

// The links in the order they are inspected: with --order newest, those never inspected first
// (in source order), then those inspected longest ago; with --order source, as given.
std::vector<Link> InspectionOrder(std::span<const Link> links,
                                  const std::unordered_map<std::string, IndexRecord>& latest,
                                  SendOrder order);

// The history's row of one answer.
IndexRecord IndexRow(const Inspector& inspector, const Link& link, const IndexAnswer& answer,
                     std::int64_t time);

struct StatusPart {
  ExitCode exitCode = kExitOk;
  bool aborted = false;  // the history could not be read or written
};

// `history` is never null: every answer is kept.
StatusPart RunInspections(Inspector& inspector, std::span<const Link> links, History& history,
                          StatusReporter& reporter, const CliOptions& options, CliContext& ctx,
                          const RunStop& stop);

}  // namespace quorvel::cli
