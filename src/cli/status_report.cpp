/*
 * Prints the status command's results for one engine at a time. Begin resets the engine name and
 * counters. Answer and NotInspected each print one line and bump a counter, and Finish prints the
 * counts as the summary. In JSON mode every line on `out_` is one JSON object, so NoState's
 * sentence goes to `err_` there. Error always writes to `err_`. In people's mode, links and
 * details pass through Visible before printing.
 */
#include "cli/status_report.h"

#include <nlohmann/json.hpp>

#include "cli/json_text.h"
#include "cli/visible_text.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// Fixes the summary's order; `counts_` is indexed by each state's enum value, which must stay
// below kIndexStateCount.
constexpr IndexState kStates[kIndexStateCount] = {IndexState::Indexed, IndexState::NotIndexed,
                                                  IndexState::Crawled, IndexState::NotCrawled,
                                                  IndexState::Unknown};

// What the engine told besides the state: Google's coverage, the last crawl and its status, or
// why nothing could be told.
std::string Details(const IndexAnswer& answer) {
  // Coverage "C", last crawl "T" and status 200 give "C; last crawled T, HTTP 200"; the status is
  // only added when a last crawl is known.
  if (answer.state == IndexState::Unknown) return answer.why;
  std::string details = answer.Field("coverage");
  const std::string crawled = answer.Field("last_crawl");
  if (!crawled.empty()) {
    if (!details.empty()) details += "; ";
    details += Tr("last crawled {}", crawled);
    if (answer.pageStatus != 0) details += Tr(", HTTP {}", answer.pageStatus);
  }
  return details;
}

}  // namespace

// Unknown, and any value outside the listed cases, falls through to "unknown".
std::string IndexStateWords(IndexState state) {
  switch (state) {
    case IndexState::Indexed:
      return Tr("indexed");
    case IndexState::NotIndexed:
      return Tr("not indexed");
    case IndexState::Crawled:
      return Tr("crawled");
    case IndexState::NotCrawled:
      return Tr("not crawled");
    case IndexState::Unknown:
      break;
  }
  return Tr("unknown");
}

StatusReporter::StatusReporter(std::ostream& out, std::ostream& err, bool json)
    : out_(out), err_(err), json_(json) {}

void StatusReporter::Begin(const std::string& engine) {
  engine_ = engine;
  counts_ = {};
  notInspected_ = 0;
}

void StatusReporter::Answer(const std::string& link, const IndexAnswer& answer) {
  // Counted before the mode is chosen, so both modes' summaries agree.
  ++counts_[static_cast<std::size_t>(answer.state)];
  if (json_) {
    nlohmann::json line = {
        {"link", link}, {"engine", engine_}, {"index", std::string(IndexStateCode(answer.state))}};
    for (const auto& [name, value] : answer.fields) line[name] = value;
    if (!answer.why.empty()) line["why"] = answer.why;
    if (answer.reason != FailureReason::None) {
      line["reason"] = std::string(FailureReasonCode(answer.reason));
    }
    out_ << JsonText(line) << "\n";
    return;
  }
  const std::string details = Details(answer);
  out_ << engine_ << ": " << IndexStateWords(answer.state) << "  " << Visible(link)
       << (details.empty() ? "" : "  (" + Visible(details) + ")") << "\n";
}

void StatusReporter::NotInspected(const std::string& link, const std::string& why) {
  ++notInspected_;
  if (json_) {
    // A null "index" marks a link left without an answer, unlike "unknown", which means it was
    // asked.
    out_ << JsonText({{"link", link}, {"engine", engine_}, {"index", nullptr}, {"why", why}})
         << "\n";
    return;
  }
  out_ << engine_ << ": " << Tr("not inspected") << "  " << Visible(link) << "  (" << Visible(why)
       << ")\n";
}

void StatusReporter::NoState(const std::string& engines) {
  const std::string words =
      Tr("{}: these engines tell no page's state; nothing is asked of them (no search results are "
         "read)",
         engines);
  if (json_) {
    err_ << words << "\n";
    return;
  }
  out_ << words << "\n";
}

void StatusReporter::Error(const std::string& message) {
  err_ << "quorvel-push: " << Visible(message) << "\n";
}

void StatusReporter::Finish(const std::string& stopReason, int exitCode) {
  // The stop reason goes to `err_` before the summary, which also carries it in JSON.
  if (!stopReason.empty()) Error(engine_ + ": " + Tr("stopped: {}", stopReason));
  if (json_) {
    nlohmann::json summary = {{"engine", engine_}};
    // The JSON summary lists every state, zeros included.
    for (const IndexState state : kStates) {
      summary[std::string(IndexStateCode(state))] = counts_[static_cast<std::size_t>(state)];
    }
    summary["not_inspected"] = notInspected_;
    summary["stop_reason"] = stopReason;
    summary["exit_code"] = exitCode;
    out_ << JsonText({{"summary", summary}}) << "\n";
    return;
  }
  std::string line;
  for (const IndexState state : kStates) {
    const std::size_t count = counts_[static_cast<std::size_t>(state)];
    // Zero counts are left out: 3 indexed and 1 not inspected read "3 indexed, 1 not inspected";
    // with nothing counted, "no link".
    if (count == 0) continue;
    line += (line.empty() ? "" : ", ") + std::to_string(count) + " " + IndexStateWords(state);
  }
  if (notInspected_ > 0) {
    line += (line.empty() ? "" : ", ") + Tr("{} not inspected", notInspected_);
  }
  out_ << engine_ << ": " << (line.empty() ? Tr("no link") : line) << "\n";
}

}  // namespace quorvel::cli
