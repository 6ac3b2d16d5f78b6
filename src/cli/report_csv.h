#pragma once
// The report as CSV files for spreadsheets and scripts: days.csv, coverage.csv, stale.csv and
// runs.csv, RFC 4180 (quoted as `history --csv` quotes), UTF-8, a header line each.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/site_report.h"

namespace quorvel::cli {

// The files, in the order written.
inline constexpr const char* kReportCsvNames[] = {"days.csv", "coverage.csv", "stale.csv",
                                                  "runs.csv"};

struct ReportCsvFile {
  std::string name;  // "days.csv"
  std::string text;
};

// The four files' names and contents. Times are local with their offset
// ("2026-12-14T02:30:05+08:00"), as the days are the machine's local days.
std::vector<ReportCsvFile> ReportCsvFiles(const SiteReport& report);

// Writes them into `folder`, made when missing; each file replaced whole. False with `error`
// set when a file or the folder cannot be written.
bool WriteReportCsv(const SiteReport& report, const std::filesystem::path& folder,
                    std::string& error);

}  // namespace quorvel::cli
