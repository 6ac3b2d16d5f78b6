/*
 * Turns a SiteReport into four CSV texts, one for each kReportCsvNames entry, and writes them into
 * a folder. Every row goes through Line, which quotes each field with CsvField and ends the row
 * with CRLF. The header lines written as literals end the same way. The files are written one at a
 * time, each replaced atomically, and writing stops at the first file that fails.
 */
#include "cli/report_csv.h"

#include <system_error>

#include "cli/history_command.h"
#include "messages/messages.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace quorvel::cli {
namespace {

// One line of fields, each quoted where it needs it.
std::string Line(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += ',';
    line += CsvField(field);
  }
  // CRLF ends every record, as RFC 4180 asks, including the last one in the file.
  return line + "\r\n";
}

std::string Number(std::int64_t n) { return std::to_string(n); }

std::string DaysCsv(const SiteReport& report) {
  std::vector<std::string> header = {"site",     "engine",  "day",   "sent",
                                     "accepted", "refused", "failed"};
  // Every reason of the whole report gets a failed_<reason> column in every part's rows, so each
  // row has as many fields as the header.
  for (const std::string& reason : report.reasons) header.push_back("failed_" + reason);
  header.emplace_back("quota_left");
  std::string text = Line(header);
  for (const SiteEngineReport& part : report.parts) {
    for (const DayFigures& d : part.days) {
      std::vector<std::string> fields = {part.site,       part.engine,        d.day,
                                         Number(d.sent),  Number(d.accepted), Number(d.refused),
                                         Number(d.failed)};
      for (const std::string& reason : report.reasons) {
        const auto it = d.failedBy.find(reason);
        // A day that has no entry for a reason writes 0 in that column.
        fields.push_back(Number(it == d.failedBy.end() ? 0 : it->second));
      }
      // A day with no quota told leaves the last field empty, not 0.
      fields.push_back(d.quotaLeft ? Number(*d.quotaLeft) : std::string());
      text += Line(fields);
    }
  }
  return text;
}

std::string CoverageCsv(const SiteReport& report) {
  std::string text = "site,engine,indexed,not_indexed,unknown\r\n";
  for (const SiteEngineReport& part : report.parts) {
    // A part without coverage figures gets no row, so the file can hold only its header.
    if (!part.coverage) continue;
    const CoverageFigures& c = *part.coverage;
    text +=
        Line({part.site, part.engine, Number(c.indexed), Number(c.notIndexed), Number(c.unknown)});
  }
  return text;
}

std::string StaleCsv(const SiteReport& report) {
  std::string text = "site,engine,link,accepted,state,coverage\r\n";
  for (const SiteEngineReport& part : report.parts) {
    for (const StalePage& page : part.stale) {
      text += Line({part.site, part.engine, page.link, report.LocalTime(page.accepted), page.state,
                    page.coverage});
    }
  }
  return text;
}

std::string RunsCsv(const SiteReport& report) {
  std::string text = "site,engine,command,last_run,exit_code\r\n";
  for (const SiteEngineReport& part : report.parts) {
    for (const LastRun& run : part.runs) {
      text += Line(
          {part.site, part.engine, run.command, report.LocalTime(run.time), Number(run.exitCode)});
    }
  }
  return text;
}

}  // namespace

std::vector<ReportCsvFile> ReportCsvFiles(const SiteReport& report) {
  // The entries follow kReportCsvNames index by index, which is the order in which they are
  // written.
  return {{kReportCsvNames[0], DaysCsv(report)},
          {kReportCsvNames[1], CoverageCsv(report)},
          {kReportCsvNames[2], StaleCsv(report)},
          {kReportCsvNames[3], RunsCsv(report)}};
}

bool WriteReportCsv(const SiteReport& report, const std::filesystem::path& folder,
                    std::string& error) {
  std::error_code ec;
  // The error_code form reports a failure instead of throwing, and it succeeds when the folder
  // already exists.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = Tr("cannot make the folder {}: {}", platform::Utf8FromPath(folder), ec.message());
    return false;
  }
  for (const ReportCsvFile& file : ReportCsvFiles(report)) {
    const std::filesystem::path path = folder / platform::PathFromUtf8(file.name);
    // Files written before a failing one stay in place, so the folder can hold a mix of new and
    // earlier files.
    if (!platform::WriteFileAtomic(path, file.text)) {
      error = Tr("cannot write {}", platform::Utf8FromPath(path));
      return false;
    }
  }
  return true;
}

}  // namespace quorvel::cli
