// The dry run's words for where a link stands in the order are the ones the user guide's table
// gives, in English and in Chinese.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/order_messages.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// The cells of the table after `marker` in `text`, header and separator left out, backticks
// dropped.
std::vector<std::vector<std::string>> TableAfter(const std::string& text,
                                                 const std::string& marker) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text.substr(text.find(marker)));
  std::string line;
  std::getline(lines, line);  // the marker
  while (std::getline(lines, line) && line.starts_with("|")) {
    std::vector<std::string> cells;
    std::istringstream parts(line.substr(1));
    std::string cell;
    while (std::getline(parts, cell, '|')) {
      std::erase(cell, '`');
      cells.push_back(cell.substr(cell.find_first_not_of(' '),
                                  cell.find_last_not_of(' ') - cell.find_first_not_of(' ') + 1));
    }
    rows.push_back(std::move(cells));
  }
  return rows.size() > 2 ? std::vector(rows.begin() + 2, rows.end()) : rows;
}

TEST(PlacementWordsTest, TheGuidesTableGivesTheDryRunsWords) {
  std::ifstream file(QUORVEL_USER_GUIDE, std::ios::binary);
  ASSERT_TRUE(file) << QUORVEL_USER_GUIDE;
  const std::string guide((std::istreambuf_iterator<char>(file)), {});
  const std::int64_t accepted = 1705320000;  // 2024-01-15 12:00 UTC, the table's date
  const Link dated{.sent = "http://a/1", .shown = "http://a/1", .date = accepted + 86400};
  const Link undated{.sent = "http://a/2", .shown = "http://a/2"};
  const std::map<std::string, PlannedLink> planned = {
      {"new", {.link = dated, .placement = Placement::New}},
      {"new（没有日期）", {.link = undated, .placement = Placement::New}},
      {"changed", {.link = dated, .placement = Placement::Changed, .accepted = accepted}},
      {"recheck", {.link = dated, .placement = Placement::Recheck, .accepted = accepted}},
      {"resend", {.link = dated, .placement = Placement::Resend, .accepted = accepted}},
  };
  const auto rows = TableAfter(guide, "<!-- placement-words");
  ASSERT_EQ(rows.size(), planned.size());
  for (const std::vector<std::string>& row : rows) {
    ASSERT_GE(row.size(), 3u);
    const auto it = planned.find(row[0]);
    ASSERT_NE(it, planned.end()) << row[0];
    SetMessageLanguage(Language::English);
    EXPECT_EQ(WhyPlaced(it->second), row[1]) << row[0];
    SetMessageLanguage(Language::Chinese);
    EXPECT_EQ(WhyPlaced(it->second), row[2]) << row[0];
  }
  SetMessageLanguage(Language::English);
}

}  // namespace
}  // namespace quorvel::cli
