/*
 * Builds one self-contained HTML page from a SiteReport. The page holds an inline stylesheet, a
 * header with the period and the time it was made, a summary table over every site/engine part, a
 * row of chart cards, and then one section per part with its tables. The charts are inline SVG
 * drawn from the same figures as the tables. Cells and bars carry data-site, data-engine, data-day
 * and data-figure attributes, so a figure can be found by those keys. Text from the report is
 * escaped with HtmlText in element content and attribute values alike, and the words shown go
 * through Tr.
 */
#include "cli/report_html.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "cli/exit_code.h"
#include "cli/visible_text.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// The page carries its own styles, so it needs no other file. The class names accepted, refused,
// failed, indexed, not_indexed and unknown are the figure names the charts and legends use, so
// each series has one colour, both as SVG fill and as swatch background.
constexpr const char* kStyle = R"css(
body{font-family:system-ui,"Segoe UI","Noto Sans CJK SC","Microsoft YaHei",sans-serif;
margin:24px;color:#222;background:#fff;font-size:14px;line-height:1.45}
h1{font-size:22px;margin:0 0 4px}
h2{font-size:18px;margin:30px 0 8px;border-bottom:1px solid #ccc;padding-bottom:4px;
word-break:break-all}
h3{font-size:15px;margin:16px 0 6px}
p{margin:4px 0}
table{border-collapse:collapse;margin:6px 0 10px}
th,td{border:1px solid #d0d0d0;padding:3px 8px;text-align:right;vertical-align:top}
th{background:#f2f2f2;font-weight:600;white-space:nowrap}
.text{text-align:left}
.time{white-space:nowrap}
td.link{text-align:left;word-break:break-all;max-width:560px}
td.site{max-width:320px}
.charts{display:flex;flex-wrap:wrap;gap:16px}
.card{border:1px solid #ddd;border-radius:4px;padding:4px 12px 8px;width:540px}
.card h3{word-break:break-all}
.note{color:#666}
.bad{color:#b71c1c;font-weight:600}
.legend span{display:inline-block;margin-right:16px}
.swatch{display:inline-block;width:11px;height:11px;margin-right:5px;vertical-align:-1px}
svg text{font-size:11px;fill:#555}
svg line{stroke:#ddd}
.accepted,.indexed{fill:#2e7d32;background:#2e7d32}
.refused,.not_indexed{fill:#ef6c00;background:#ef6c00}
.failed{fill:#c62828;background:#c62828}
.unknown{fill:#9e9e9e;background:#9e9e9e}
)css";

// How each kind of link stacks in the day chart, from the bottom.
struct Series {
  const char* figure;
  MessageKey name;
  // A pointer to member, so one loop reads accepted, refused and failed from any DayFigures; the
  // array order is the stacking order from the baseline up.
  int DayFigures::*count;
};
constexpr Series kDaySeries[] = {{"accepted", "accepted", &DayFigures::accepted},
                                 {"refused", "refused", &DayFigures::refused},
                                 {"failed", "failed", &DayFigures::failed}};

// The same shape for CoverageFigures; its array order is the left-to-right order of the coverage
// bar and the column order of the coverage table.
struct CoverageSeries {
  const char* figure;
  MessageKey name;
  int CoverageFigures::*count;
};
constexpr CoverageSeries kCoverageSeries[] = {
    {"indexed", "indexed", &CoverageFigures::indexed},
    {"not_indexed", "not indexed", &CoverageFigures::notIndexed},
    {"unknown", "unknown", &CoverageFigures::unknown}};

// One decimal, whatever the locale.
std::string Decimal(double value) {
  char text[32];
  // std::to_chars ignores the locale, so SVG coordinates never get a decimal comma; fixed format
  // with precision 1 turns 91 into "91.0" and 16.466 into "16.5".
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

std::string Attr(std::string_view name, std::string_view value) {
  // The value is escaped, so a quote or angle bracket in a site or engine name cannot end the
  // attribute; the leading space lets the result follow a tag name directly.
  return " " + std::string(name) + "=\"" + HtmlText(value) + "\"";
}

// Where a figure's cell stands: its site and engine, its day when it has one, and the figure.
std::string Place(const SiteEngineReport& part, std::string_view figure,
                  std::string_view day = {}) {
  // The attributes come in the order site, engine, day, figure; an empty day, as in summary and
  // coverage cells, leaves data-day out rather than writing it empty.
  std::string place = Attr("data-site", part.site) + Attr("data-engine", part.engine);
  if (!day.empty()) place += Attr("data-day", day);
  return place + Attr("data-figure", figure);
}

std::string Cell(const std::string& attributes, const std::string& text) {
  // The cell text is escaped here, so callers pass raw report text; the attributes must arrive
  // already built, as Place or Attr build them.
  return "<td" + attributes + ">" + HtmlText(text) + "</td>";
}

std::string Head(const std::string& text, bool left = false) {
  // A left heading gets the text class, which the stylesheet aligns left; all other headings stay
  // right-aligned, like the numbers below them.
  return std::string(left ? "<th class=\"text\">" : "<th>") + HtmlText(text) + "</th>";
}

std::string Paragraph(const std::string& text, const char* cls = "note") {
  return std::string("<p class=\"") + cls + "\">" + HtmlText(text) + "</p>\n";
}

// "2026-12-14 02:30:05+08:00".
std::string ShownTime(const SiteReport& report, std::int64_t time) {
  std::string text = report.LocalTime(time);
  // Index 10 holds the separator between date and time in LocalTime's text; a space there reads
  // better on the page, while the CSV files keep the text unchanged.
  text[10] = ' ';
  return text;
}

// The exit code with its meaning as a tooltip; any code but 0 stands out.
std::string ExitCell(const std::string& place, int code) {
  std::string meaning;
  // The whole table is scanned, so when several entries share a code the last one's meaning wins;
  // a code found in no entry gets no title but still shows its number.
  for (const ExitCodeMeaning& e : kExitCodes) {
    if (static_cast<int>(e.code) == code) meaning = Tr(e.meaning);
  }
  return "<td" + place + (code != 0 ? " class=\"bad\"" : "") +
         (meaning.empty() ? "" : Attr("title", meaning)) + ">" + std::to_string(code) + "</td>";
}

std::string Legend(const std::vector<std::pair<const char*, std::string>>& items) {
  std::string out = "<p class=\"legend\">";
  for (const auto& [cls, name] : items) {
    out += std::string("<span><i class=\"swatch ") + cls + "\"></i>" + HtmlText(name) + "</span>";
  }
  return out + "</p>\n";
}

// 1 … 6, 8, 10, 20 … 60, 80, 100 …: the chart's top, at or above `most`.
int NiceCeiling(int most) {
  // Tries 1, 2, 3, 4, 5, 6 and 8 times each power of ten in turn and returns the first at or above
  // most: 7 gives 8, 9 gives 10, 70 gives 80, and 1, 0 or less give 1.
  for (long long power = 1;; power *= 10) {
    for (const int m : {1, 2, 3, 4, 5, 6, 8}) {
      if (m * power >= most) return static_cast<int>(m * power);
    }
  }
}

// A chart's <svg> with its size, its title for screen readers and tooltips, and its place.
std::string SvgStart(const char* cls, int width, int height, const std::string& title,
                     const SiteEngineReport& part) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  // role="img" with aria-label and a title child gives screen readers and hover tooltips the
  // chart's title; data-site and data-engine match the cells of the same part.
  return std::string("<svg class=\"") + cls + "\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" role=\"img\"" + Attr("aria-label", title) +
         Attr("data-site", part.site) + Attr("data-engine", part.engine) + "><title>" +
         HtmlText(title) + "</title>\n";
}

// Accepted, refused and failed links of each day of the period, stacked.
std::string DayChart(const SiteReport& report, const SiteEngineReport& part) {
  // The margins leave 36 px on the left for tick numbers, 10 on the right, 12 at the top and 30 at
  // the bottom for dates, so the plot is 494 by 158 px.
  constexpr int kWidth = 540;
  constexpr int kHeight = 200;
  constexpr double kLeft = 36;
  constexpr double kTop = 12;
  constexpr double kPlotWidth = kWidth - kLeft - 10;
  constexpr double kPlotHeight = kHeight - kTop - 30;
  // byDay lets the loop over the whole period find each day's figures, and most becomes the
  // tallest stacked total of the part.
  std::map<std::string, const DayFigures*> byDay;
  int most = 0;
  for (const DayFigures& d : part.days) {
    byDay[d.day] = &d;
    most = std::max(most, d.accepted + d.refused + d.failed);
  }
  // top is at least 1, so bar heights never divide by zero; n is at least 1 for the slot width,
  // while an empty day list draws no slot at all.
  const int top = NiceCeiling(std::max(most, 1));
  const std::size_t n = std::max<std::size_t>(report.dayList.size(), 1);
  const double slot = kPlotWidth / static_cast<double>(n);
  // Each day gets an equal slot, with a bar 70% as wide, never under 1 px, and centred in the
  // slot: 30 days give slots of about 16.5 px and bars of about 11.5 px.
  const double bar = std::max(1.0, slot * 0.7);
  const std::string title = Tr("Links per day: accepted, refused and failed");
  std::string svg = SvgStart("chart", kWidth, kHeight, title, part);
  std::vector<int> ticks = {0, top};
  // Gridlines are drawn at 0 and top, plus top/2 only when that is whole: a top of 8 gives 0, 4
  // and 8, and a top of 5 gives 0 and 5.
  if (top % 2 == 0) ticks.insert(ticks.begin() + 1, top / 2);
  for (const int tick : ticks) {
    // SVG y grows downward, so each tick is measured up from the plot's bottom edge at 170: tick 4
    // of top 8 sits at 12 + 158 - 79 = 91.
    const double y = kTop + kPlotHeight - kPlotHeight * tick / top;
    svg += "<line x1=\"" + Decimal(kLeft) + "\" x2=\"" + Decimal(kLeft + kPlotWidth) + "\" y1=\"" +
           Decimal(y) + "\" y2=\"" + Decimal(y) + "\"/><text x=\"" + Decimal(kLeft - 6) +
           "\" y=\"" + Decimal(y) + "\" dy=\"4\" text-anchor=\"end\">" + std::to_string(tick) +
           "</text>\n";
  }
  // About ten dates along the bottom, the last day's always among them.
  const std::size_t every = (n + 9) / 10;
  for (std::size_t i = 0; i < report.dayList.size(); ++i) {
    const std::string& day = report.dayList[i];
    const double x = kLeft + slot * static_cast<double>(i) + (slot - bar) / 2;
    // Labels are counted back from the last day, so that day is always labelled. With 30 days
    // every is 3, and indices 29, 26 and so on down to 2 get a date; with 10 days or fewer, each
    // day is labelled. The label drops the day text's first five characters.
    if ((n - 1 - i) % every == 0) {
      svg += "<text x=\"" + Decimal(x + bar / 2) + "\" y=\"" + Decimal(kTop + kPlotHeight + 16) +
             "\" text-anchor=\"middle\">" + HtmlText(day.substr(5)) + "</text>\n";
    }
    const auto it = byDay.find(day);
    // A day of the period with no figures for this part keeps its slot but draws no bar.
    if (it == byDay.end()) continue;
    // Stacking starts at the plot's bottom, and each segment moves y up by its own height; a value
    // of 0 is skipped, so no empty rect or tooltip is drawn.
    double y = kTop + kPlotHeight;
    for (const Series& series : kDaySeries) {
      const int value = it->second->*series.count;
      if (value == 0) continue;
      // Heights use the same scale as the gridlines: a value of 3 under a top of 8 is 158 × 3 / 8
      // = 59.25 px.
      const double height = kPlotHeight * value / top;
      y -= height;
      svg += std::string("<rect class=\"") + series.figure + "\"" + Attr("data-day", day) +
             Attr("data-figure", series.figure) + " data-value=\"" + std::to_string(value) +
             "\" x=\"" + Decimal(x) + "\" y=\"" + Decimal(y) + "\" width=\"" + Decimal(bar) +
             "\" height=\"" + Decimal(height) + "\"><title>" +
             HtmlText(day + ": " + Tr(series.name) + " " + std::to_string(value)) +
             "</title></rect>\n";
    }
  }
  // The legend names all three series, even when this chart has none of one.
  return svg + "</svg>\n" +
         Legend(
             {{"accepted", Tr("accepted")}, {"refused", Tr("refused")}, {"failed", Tr("failed")}});
}

std::string DayTable(const SiteReport& report, const SiteEngineReport& part) {
  // Only the reasons this engine met get a column.
  std::vector<std::string> reasons;
  // A reason gets a column only if some day of this part has an entry for it, even an entry of 0,
  // and the columns keep report.reasons' order; the CSV instead gives every part every reason.
  for (const std::string& reason : report.reasons) {
    if (std::any_of(part.days.begin(), part.days.end(),
                    [&](const DayFigures& d) { return d.failedBy.contains(reason); })) {
      reasons.push_back(reason);
    }
  }
  std::string out = "<table data-table=\"days\"><tr>" + Head(Tr("Day"), true) + Head(Tr("sent")) +
                    Head(Tr("accepted")) + Head(Tr("refused")) + Head(Tr("failed"));
  for (const std::string& reason : reasons) out += Head(Tr("failed: {}", reason));
  out += Head(Tr("remaining quota")) + "</tr>\n";
  for (const DayFigures& d : part.days) {
    out += "<tr><td class=\"text\">" + HtmlText(d.day) + "</td>" +
           Cell(Place(part, "sent", d.day), std::to_string(d.sent)) +
           Cell(Place(part, "accepted", d.day), std::to_string(d.accepted)) +
           Cell(Place(part, "refused", d.day), std::to_string(d.refused)) +
           Cell(Place(part, "failed", d.day), std::to_string(d.failed));
    for (const std::string& reason : reasons) {
      const auto it = d.failedBy.find(reason);
      out += Cell(Place(part, "failed_" + reason, d.day),
                  std::to_string(it == d.failedBy.end() ? 0 : it->second));
    }
    // A day with no quota told leaves this cell empty, not 0.
    out += Cell(Place(part, "quota_left", d.day), d.quotaLeft ? std::to_string(*d.quotaLeft) : "") +
           "</tr>\n";
  }
  return out + "</table>\n";
}

// Indexed, not indexed and unknown pages side by side in one bar.
std::string CoverageChart(const SiteEngineReport& part) {
  // A part with no coverage figures gets a sentence in place of the bar, and nothing below is
  // drawn for it.
  if (!part.coverage) {
    return Paragraph(Tr("No index answer of this engine is kept."));
  }
  const CoverageFigures& c = *part.coverage;
  constexpr int kWidth = 540;
  constexpr int kHeight = 20;
  const std::string title =
      Tr("{} indexed of {} pages the engine answered about", c.indexed, c.Known());
  std::string out = SvgStart("coverage", kWidth, kHeight, title, part);
  std::vector<std::pair<const char*, std::string>> legend;
  double x = 0;
  for (const CoverageSeries& series : kCoverageSeries) {
    // The legend names every series, whether or not it has a segment in the bar.
    legend.emplace_back(series.figure, Tr(series.name));
    const int value = c.*series.count;
    if (value == 0) continue;
    // Each segment's width is its share of c.Known() across 540 px, and x grows so the segments
    // abut left to right; a value of 0 is skipped before this division.
    const double width = static_cast<double>(kWidth) * value / c.Known();
    out += std::string("<rect class=\"") + series.figure + "\"" +
           Attr("data-figure", series.figure) + " data-value=\"" + std::to_string(value) +
           "\" x=\"" + Decimal(x) + "\" y=\"0\" width=\"" + Decimal(width) + "\" height=\"" +
           std::to_string(kHeight) + "\"><title>" +
           HtmlText(Tr(series.name) + " " + std::to_string(value)) + "</title></rect>\n";
    x += width;
  }
  return out + "</svg>\n" + Legend(legend) + Paragraph(title);
}

std::string CoverageTable(const SiteEngineReport& part) {
  // Without coverage figures the table becomes one "None." paragraph, while the part's summary row
  // shows empty coverage cells.
  if (!part.coverage) return Paragraph(Tr("None."));
  std::string out = "<table data-table=\"coverage\"><tr>";
  for (const CoverageSeries& series : kCoverageSeries) out += Head(Tr(series.name));
  out += "</tr>\n<tr>";
  for (const CoverageSeries& series : kCoverageSeries) {
    out += Cell(Place(part, series.figure), std::to_string((*part.coverage).*series.count));
  }
  return out + "</tr>\n</table>\n";
}

std::string StaleSection(const SiteReport& report, const SiteEngineReport& part) {
  // A part with no stale pages gets "None." instead of an empty table.
  if (part.stale.empty()) return Paragraph(Tr("None."));
  std::string out = "<table data-table=\"stale\"><tr>" + Head(Tr("Link"), true) +
                    Head(Tr("Accepted on"), true) + Head(Tr("State"), true) +
                    Head(Tr("Coverage"), true) + "</tr>\n";
  for (const StalePage& page : part.stale) {
    // The link class lets long links break inside 560 px; the acceptance time is shown as its
    // local date only.
    out +=
        "<tr>" + Cell(Place(part, "link") + " class=\"link\"", page.link) +
        Cell(Place(part, "accepted_on") + " class=\"text time\"", report.LocalDate(page.accepted)) +
        Cell(Place(part, "state") + " class=\"text\"", page.state) +
        Cell(Place(part, "coverage") + " class=\"text\"", page.coverage) + "</tr>\n";
  }
  return out + "</table>\n";
}

std::string RunsSection(const SiteReport& report, const SiteEngineReport& part) {
  if (part.runs.empty()) return Paragraph(Tr("No run end is kept."));
  std::string out = "<table data-table=\"runs\"><tr>" + Head(Tr("Command"), true) +
                    Head(Tr("Last run"), true) + Head(Tr("Exit code")) + "</tr>\n";
  for (const LastRun& run : part.runs) {
    // data-command goes on both cells of the row, since a part can have several run rows that
    // site, engine and figure alone would not tell apart.
    const std::string command = Attr("data-command", run.command);
    out += "<tr><td class=\"text\">" + HtmlText(run.command) + "</td>" +
           Cell(Place(part, "last_run") + command + " class=\"text time\"",
                ShownTime(report, run.time)) +
           ExitCell(Place(part, "exit_code") + command, run.exitCode) + "</tr>\n";
  }
  return out + "</table>\n";
}

std::string Summary(const SiteReport& report) {
  std::string out = "<table data-table=\"summary\"><tr>" + Head(Tr("Site"), true) +
                    Head(Tr("Engine"), true) + Head(Tr("sent")) + Head(Tr("accepted")) +
                    Head(Tr("refused")) + Head(Tr("failed")) + Head(Tr("remaining quota")) +
                    Head(Tr("indexed")) + Head(Tr("not indexed")) + Head(Tr("unknown")) +
                    Head(Tr("not indexed after {} days", kStaleAfterSeconds / 86400)) +
                    Head(Tr("Last run"), true) + Head(Tr("Exit code")) + "</tr>\n";
  for (const SiteEngineReport& part : report.parts) {
    const DayFigures total = part.Total();
    std::optional<std::int64_t> quota;
    // The quota shown is the last quotaLeft met while walking part.days in order; a day without
    // one keeps the earlier value, and with none at all the cell stays empty.
    for (const DayFigures& d : part.days) {
      if (d.quotaLeft) quota = d.quotaLeft;
    }
    // Coverage cells are empty, not 0, when the part has no coverage figures, unlike the stale
    // count, which is always a number.
    const auto coverage = [&](int CoverageFigures::*count) {
      return part.coverage ? std::to_string((*part.coverage).*count) : std::string();
    };
    // The last run is the one with the greatest time over all commands; when times are equal,
    // max_element keeps the first.
    const auto last =
        std::max_element(part.runs.begin(), part.runs.end(),
                         [](const LastRun& a, const LastRun& b) { return a.time < b.time; });
    out += "<tr><td class=\"link site\">" + HtmlText(part.site) + "</td><td class=\"text\">" +
           HtmlText(part.engine) + "</td>" + Cell(Place(part, "sent"), std::to_string(total.sent)) +
           Cell(Place(part, "accepted"), std::to_string(total.accepted)) +
           Cell(Place(part, "refused"), std::to_string(total.refused)) +
           Cell(Place(part, "failed"), std::to_string(total.failed)) +
           Cell(Place(part, "quota_left"), quota ? std::to_string(*quota) : "") +
           Cell(Place(part, "indexed"), coverage(&CoverageFigures::indexed)) +
           Cell(Place(part, "not_indexed"), coverage(&CoverageFigures::notIndexed)) +
           Cell(Place(part, "unknown"), coverage(&CoverageFigures::unknown)) +
           Cell(Place(part, "stale"), std::to_string(part.stale.size()));
    // Two empty cells keep the row aligned with the header's thirteen columns when no run is kept.
    if (last == part.runs.end()) {
      out += "<td></td><td></td>";
    } else {
      out += Cell(Place(part, "last_run") + " class=\"text time\"", ShownTime(report, last->time)) +
             ExitCell(Place(part, "exit_code"), last->exitCode);
    }
    out += "</tr>\n";
  }
  return out + "</table>\n";
}

}  // namespace

std::string ReportHtml(const SiteReport& report) {
  // When the period has no zone function, ZoneAt{} is used for both the made time and the offset.
  const std::int64_t now = report.period.now;
  const ZoneAt zone = report.period.zoneAt ? report.period.zoneAt(now) : ZoneAt{};
  // substr(19) keeps what follows the 19 characters of date and time in OffsetTime's text, the
  // offset such as "+08:00", which is shown as "UTC+08:00".
  const std::string offset = OffsetTime(now, zone.offsetSeconds).substr(19);
  // An empty day list leaves the first and last days empty in the period sentence.
  const std::string first = report.dayList.empty() ? "" : report.dayList.front();
  const std::string lastDay = report.dayList.empty() ? "" : report.dayList.back();
  // lang is zh-CN only when the message language is Chinese, and en for every other.
  std::string out = std::string("<!DOCTYPE html>\n<html lang=\"") +
                    (MessageLanguage() == Language::Chinese ? "zh-CN" : "en") +
                    "\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<title>" +
                    HtmlText(Tr("Site report of quorvel-push")) + "</title>\n<style>" + kStyle +
                    "</style>\n</head>\n<body>\n<h1>" +
                    HtmlText(Tr("Site report of quorvel-push")) + "</h1>\n" +
                    Paragraph(Tr("The last {} days, {} to {}, in the machine's local time (UTC{}).",
                                 report.period.days, first, lastDay, offset),
                              "period") +
                    Paragraph(Tr("Made {}.", LocalTimeText(now, zone)));
  // With no parts, the page ends right after its header, with no summary, charts or sections.
  if (report.parts.empty()) {
    return out + Paragraph(Tr("The history holds nothing to report.")) + "</body>\n</html>\n";
  }
  out += "<h2>" + HtmlText(Tr("Summary")) + "</h2>\n" + Summary(report) +
         Paragraph(Tr("Links sent, accepted, refused and failed are of the period; the quota left "
                      "is the last the engine told in it; the index figures are each page's "
                      "latest answer."));
  // The charts side by side first; each part's tables, with the same figures, after them.
  out += "<h2>" + HtmlText(Tr("Charts")) + "</h2>\n<div class=\"charts\">\n";
  // All charts come before any table, so the cards sit side by side in one wrapping flex row.
  for (const SiteEngineReport& part : report.parts) {
    out += "<div class=\"card\"" + Attr("data-site", part.site) + Attr("data-engine", part.engine) +
           ">\n<h3>" + HtmlText(part.site) + " · " + HtmlText(part.engine) + "</h3>\n" +
           DayChart(report, part) + "<h3>" + HtmlText(Tr("Index coverage")) + "</h3>\n" +
           CoverageChart(part) + "</div>\n";
  }
  out += "</div>\n";
  for (const SiteEngineReport& part : report.parts) {
    out += "<section" + Attr("data-site", part.site) + Attr("data-engine", part.engine) +
           ">\n<h2>" + HtmlText(part.site) + " · " + HtmlText(part.engine) + "</h2>\n<h3>" +
           HtmlText(Tr("Links per day")) + "</h3>\n";
    // A part with no days gets one sentence instead of an empty table; otherwise a note tells why
    // some days of the period are absent from the table.
    out += part.days.empty() ? Paragraph(Tr("No link was sent in the period."))
                             : DayTable(report, part) +
                                   Paragraph(Tr("Days without a link sent or a quota told are "
                                                "left out of the table."));
    // Coverage, stale pages and last runs follow in every section, each ending in a sentence when
    // it has nothing to show.
    out += "<h3>" + HtmlText(Tr("Index coverage")) + "</h3>\n" + CoverageTable(part) + "<h3>" +
           HtmlText(Tr("Accepted more than {} days ago and still not indexed",
                       kStaleAfterSeconds / 86400)) +
           "</h3>\n" + StaleSection(report, part) + "<h3>" + HtmlText(Tr("Last runs")) + "</h3>\n" +
           RunsSection(report, part) + "</section>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace quorvel::cli
