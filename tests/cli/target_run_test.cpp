// The history rows of a request: each link's reason goes in as the code the history has always
// kept, and comes back the same.
#include "cli/target_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "history/history.h"
#include "support/temp_dir.h"

namespace quorvel::cli {
namespace {

namespace fs = std::filesystem;

TEST(AttemptRowsTest, ReasonsRoundTripThroughTheHistoryAsTheirCodes) {
  const fs::path dir = test::MakeTempDir("quorvel-attempt-rows-");
  // An empty path from MakeTempDir is taken as a failure to make the directory.
  ASSERT_FALSE(dir.empty());
  std::string error;
  {
    // The history lives in this block, so it is destroyed before the directory holding its file is
    // removed.
    auto history = History::Open((dir / "h.db").string(), error);
    ASSERT_TRUE(history) << error;
    const struct {
      FailureReason reason;
      std::string code;
    } cases[] = {
        {FailureReason::None, ""},
        {FailureReason::Dns, "dns"},
        {FailureReason::Connect, "connect"},
        {FailureReason::Timeout, "timeout"},
        {FailureReason::Certificate, "certificate"},
        {FailureReason::Tls, "tls"},
        {FailureReason::Reset, "reset"},
        {FailureReason::Redirected, "redirected"},
        {FailureReason::Http, "http"},
        {FailureReason::TooLarge, "too_large"},
        {FailureReason::Proxy, "proxy"},
    };
    // One request of every reason, its verdict naming the first link only: the second gets the
    // verdict of a link no reply spoke of.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
      const std::vector<Link> sent = {{.sent = "http://a/" + c.code, .shown = "http://a/" + c.code},
                                      {.sent = "http://b/", .shown = "http://b/"}};
      // Only the Http case gets status 503; every other case keeps 0.
      SendResult result{.httpStatus = c.reason == FailureReason::Http ? 503 : 0};
      result.verdict.links = {
          {.outcome = Outcome::Failed, .message = "m " + c.code, .reason = c.reason}};
      // AttemptRows gives one row per sent link, each stamped with time 100, the site and the
      // engine name. The link the verdict leaves out still gets outcome failed, but no reason
      // code.
      const std::vector<AttemptRecord> rows = AttemptRows(sent, result, 100, "site", "indexnow");
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(rows[0].reason, c.code);
      EXPECT_EQ(rows[1].reason, "");
      EXPECT_EQ(rows[1].outcome, "failed");
      // Rows are recorded case by case, so expected lists each code followed by an empty code for
      // the second link.
      ASSERT_TRUE(history->Record(rows, error)) << error;
      expected.push_back(c.code);
      expected.emplace_back();
    }
    std::vector<std::string> read;
    std::vector<AttemptRecord> all;
    ASSERT_TRUE(history->ForEach(
        [&](const AttemptRecord& a) {
          all.push_back(a);
          read.push_back(a.reason);
          return true;
        },
        error))
        << error;
    // This matches only if ForEach returns the rows in the order they were recorded.
    EXPECT_EQ(read, expected);
    ASSERT_EQ(all.size(), std::size(cases) * 2);
    // Index 16 is the first row of the ninth case, Http (8 × 2), and the only row with a non-zero
    // status, so every field is checked there.
    EXPECT_EQ(all[16], (AttemptRecord{.time = 100,
                                      .site = "site",
                                      .link = "http://a/http",
                                      .httpStatus = 503,
                                      .outcome = "failed",
                                      .message = "m http",
                                      .engine = "indexnow",
                                      .reason = "http"}));
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::cli
