/*
 * Runs the report command. It opens the history for reading and reads the site report for the days
 * ending at the context's now. Then it writes the HTML page, the CSV folder, both or neither, as
 * the options ask, and names each written file on stdout. The first failure ends the command with
 * one message on stderr and kExitUsage.
 */
#include "cli/report_command.h"

#include <memory>
#include <ostream>

#include "cli/report_csv.h"
#include "cli/report_html.h"
#include "cli/site_report.h"
#include "cli/target_run.h"
#include "cli/visible_text.h"
#include "history/history.h"
#include "history/history_location.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace quorvel::cli {
namespace {

int Fail(CliContext& ctx, const std::string& message) {
  // Visible shows control characters in a path or system error text instead of letting the
  // terminal act on them.
  ctx.err << "quorvel-push: " << Visible(message) << "\n";
  return kExitUsage;
}

}  // namespace

int RunReport(const std::filesystem::path& db, const CliOptions& options, CliContext& ctx) {
  std::string error;
  const std::unique_ptr<History> history =
      OpenHistoryAt(db, HistoryUse::Read, options.db.has_value(), error);
  // The history is opened read-only; when it cannot be opened, the OtherDatabase text is added to
  // the error.
  if (!history) return Fail(ctx, error + OtherDatabase());
  const ReportPeriod period{.now = ctx.now(),
                            .days = options.reportDays,
                            .zoneAt = ctx.zoneAt ? ctx.zoneAt : SystemZoneAt};
  SiteReport report;
  if (!ReadSiteReport(*history, period, report, error)) return Fail(ctx, error);
  if (options.reportHtml) {
    const std::filesystem::path page = platform::PathFromUtf8(*options.reportHtml);
    // The HTML is written before the CSV, so a page that cannot be written stops the command
    // before any CSV file is tried.
    if (!platform::WriteFileAtomic(page, ReportHtml(report))) {
      return Fail(ctx, Tr("cannot write {}", *options.reportHtml));
    }
    ctx.out << Tr("wrote {}", Visible(*options.reportHtml)) << "\n";
  }
  if (options.reportCsv) {
    const std::filesystem::path folder = platform::PathFromUtf8(*options.reportCsv);
    if (!WriteReportCsv(report, folder, error)) return Fail(ctx, error);
    // The names come from the same array WriteReportCsv writes by, so each printed path is a file
    // just written.
    for (const char* name : kReportCsvNames) {
      ctx.out << Tr("wrote {}",
                    Visible(platform::Utf8FromPath(folder / platform::PathFromUtf8(name))))
              << "\n";
    }
  }
  return kExitOk;
}

}  // namespace quorvel::cli
