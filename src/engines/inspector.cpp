/*
 * Maps index states to and from the codes kept in the history and --json, looks up reply fields by
 * name, and builds the Unknown results used when an inspection cannot tell the page's state.
 */
#include "engines/inspector.h"

#include <array>

namespace quorvel::cli {
namespace {

constexpr std::array<std::pair<IndexState, std::string_view>, 5> kCodes = {{
    {IndexState::Unknown, "unknown"},
    {IndexState::Indexed, "indexed"},
    {IndexState::NotIndexed, "not_indexed"},
    {IndexState::Crawled, "crawled"},
    {IndexState::NotCrawled, "not_crawled"},
}};

}  // namespace

// A linear scan of kCodes. A state that is not listed falls back to "unknown".
std::string_view IndexStateCode(IndexState state) {
  for (const auto& [s, code] : kCodes) {
    if (s == state) return code;
  }
  return "unknown";
}

IndexState IndexStateOfCode(std::string_view code) {
  for (const auto& [state, c] : kCodes) {
    if (c == code) return state;
  }
  return IndexState::Unknown;
}

std::string IndexAnswer::Field(std::string_view name) const {
  // When a reply gives a name twice, the first field with that name wins.
  for (const auto& [n, value] : fields) {
    if (n == name) return value;
  }
  return {};
}

InspectResult Unknown(std::string why, FailureReason reason) {
  InspectResult result;
  result.answer.why = std::move(why);
  result.answer.reason = reason;
  return result;
}

InspectResult Unreadable(const ReplyContext& context, const std::string& problem) {
  std::string why = UnreadableWords(context);
  // The problem is appended only when the body arrived whole and without a network fault.
  // Otherwise UnreadableWords alone explains it.
  if (!context.report.bodyCut && context.report.fault == NetFault::None) why += ": " + problem;
  return Unknown(std::move(why), UnreadableReason(context));
}

bool IndexAnswer::CountsAsIndexed() const {
  // A crawled page counts only if its last status was 200. For example, Crawled with pageStatus
  // 404 does not count.
  return state == IndexState::Indexed || (state == IndexState::Crawled && pageStatus == 200);
}

}  // namespace quorvel::cli
