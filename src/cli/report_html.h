#pragma once
// The report as one HTML page that opens anywhere without a network: inline CSS, charts as inline
// SVG, no script, nothing fetched. Every figure a chart shows is in a table too, and each table
// cell of a figure names its place in attributes (data-site, data-engine, data-figure, and
// data-day for a day's), so the figures can be read back from the page.
#include <string>

#include "cli/site_report.h"

namespace quorvel::cli {

// The page in the language of the messages (its lang attribute says which).
std::string ReportHtml(const SiteReport& report);

}  // namespace quorvel::cli
