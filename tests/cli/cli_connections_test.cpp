// Kept-alive connections: reuse, their limit, replacement, order and a quota that runs out while
// requests are in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "engines/link_outcome.h"
#include "history/history.h"

namespace quorvel::cli {
namespace {

using test::FakeBaiduApi;
using namespace std::chrono_literals;

class CliConnectionsTest : public CliTest {
 protected:
  std::vector<std::string> HistoryLinks(const std::string& db) {
    std::string error;
    const std::unique_ptr<History> history = History::Open(db, error);
    std::vector<std::string> links;
    EXPECT_TRUE(history && history->ForEach(
                               [&](const AttemptRecord& a) {
                                 links.push_back(a.link);
                                 return true;
                               },
                               error))
        << error;
    return links;
  }
};

std::vector<std::string> Expected(int count) {
  std::vector<std::string> links;
  for (int i = 0; i < count; ++i) links.push_back("http://www.example.com/p" + std::to_string(i));
  return links;
}

std::vector<std::string> Shown(const CliResult& r) {
  std::vector<std::string> links;
  for (const nlohmann::json& link : r.Links()) links.push_back(link["link"]);
  return links;
}

TEST_F(CliConnectionsTest, ConnectionsAreReusedNeverExceededAndReplaced) {
  constexpr int kLinks = 30;
  // Every third link is another site's, so a reply given to the wrong link shows.
  std::string input;
  std::vector<std::string> links;
  std::vector<std::string> outcomes;
  for (int i = 0; i < kLinks; ++i) {
    const bool other = i % 3 == 2;
    links.push_back(std::string(other ? "http://other.com/p" : "http://www.example.com/p") +
                    std::to_string(i));
    outcomes.push_back(other ? "not_same_site" : "accepted");
    input += links.back() + "\n";
  }
  const struct {
    int connections;
    std::size_t closeEvery;  // the server closes the connection after every n-th reply
  } cases[] = {{1, 0}, {3, 0}, {8, 0}, {3, 4}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.connections) + "/" + std::to_string(c.closeEvery);
    FakeBaiduApi api(1000);
    api.KeepAlive(c.closeEvery);
    api.DelayReplies(2ms);
    const CliResult r = Run({"--links", "-", "--api", api.Api(), "--db", Db(), "--json", "--force",
                             "--order", "source", "--connections", std::to_string(c.connections)},
                            input);
    EXPECT_EQ(r.code, kExitRefused) << name << r.err;
    EXPECT_EQ(Shown(r), links) << name;
    EXPECT_EQ(r.Outcomes(), outcomes) << name;
    EXPECT_EQ(api.Server().RequestCount(), static_cast<std::size_t>(kLinks)) << name;
    const auto limit = static_cast<std::size_t>(c.connections);
    EXPECT_LE(api.Server().MaxOpenConnections(), limit) << name;
    if (c.closeEvery == 0) {
      // Every connection kept for the whole run: one per sending thread, no more.
      EXPECT_EQ(api.Server().ConnectionCount(), limit) << name;
    } else {
      // Each closed one was replaced, and the run went on.
      EXPECT_GE(api.Server().ConnectionCount(), kLinks / c.closeEvery) << name;
    }
    // The history keeps the links' order, whatever order the replies came in.
    const std::vector<std::string> history = HistoryLinks(Db());
    ASSERT_GE(history.size(), static_cast<std::size_t>(kLinks)) << name;
    EXPECT_EQ(std::vector<std::string>(history.end() - kLinks, history.end()), links) << name;
  }
}

TEST_F(CliConnectionsTest, QuotaSpentWithEightInFlightSendsNothingNew) {
  constexpr int kLinks = 100;
  constexpr int kQuota = 20;
  constexpr int kConnections = 8;
  for (const bool tellsRemain : {true, false}) {
    FakeBaiduApi api(kQuota);
    api.KeepAlive();
    api.DelayReplies(20ms);
    if (!tellsRemain) api.HideRemain();
    const CliResult r =
        Run({"--links", "-", "--api", api.Api(), "--db", Db() + (tellsRemain ? "1" : "2"), "--json",
             "--connections", std::to_string(kConnections)},
            LinkLines(0, kLinks));
    // The engine took the quota's worth; the replies "over quota" on their way meanwhile are no
    // failure either.
    EXPECT_EQ(r.code, kExitOk) << tellsRemain << r.err;
    EXPECT_EQ(api.Server().MaxOpenConnections(), static_cast<std::size_t>(kConnections))
        << tellsRemain;

    // Every link once, in order.
    EXPECT_EQ(Shown(r), Expected(kLinks)) << tellsRemain;
    const std::vector<std::string> outcomes = r.Outcomes();
    const auto count = [&](const char* name) {
      return static_cast<std::size_t>(std::count(outcomes.begin(), outcomes.end(), name));
    };
    const std::size_t requests = api.Server().RequestCount();
    EXPECT_EQ(count("accepted"), static_cast<std::size_t>(kQuota)) << tellsRemain;
    if (tellsRemain) {
      // Never more on the way than the quota told can take.
      EXPECT_EQ(requests, static_cast<std::size_t>(kQuota));
      EXPECT_EQ(r.Summary()["remain"], 0);
    } else {
      // Besides the first "over quota", only requests already on other connections went.
      EXPECT_GE(requests, static_cast<std::size_t>(kQuota + 1));
      EXPECT_LE(requests, static_cast<std::size_t>(kQuota + kConnections));
    }
    EXPECT_EQ(count("accepted") + count("quota_exhausted"), requests) << tellsRemain;
    EXPECT_EQ(count("not_sent"), kLinks - requests) << tellsRemain;
    // Everything sent is recorded, once, in the links' order.
    EXPECT_EQ(HistoryLinks(Db() + (tellsRemain ? "1" : "2")), Expected(static_cast<int>(requests)))
        << tellsRemain;
  }
}

}  // namespace
}  // namespace quorvel::cli
