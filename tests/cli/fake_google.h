#pragma once
// A loopback server that answers like Google's token endpoint (/token) and Indexing API
// (/v3/urlNotifications:publish and /batch). The token endpoint checks the JWT bearer assertion:
// its RS256 signature with the test key's public half, and its claims against the account, the
// scope, its own address and the test's clock. The API wants the token it issued; it counts a
// daily quota (then 429 RESOURCE_EXHAUSTED), answers 403 for links of sites the account does not
// own and 400 for calls that are not valid. Batches are read part by part and answered in reverse
// order, each part with its Content-ID. Scripted replies answer the next API requests first.
// Search Console's URL Inspection (/v1/urlInspection/index:inspect) wants a token whose assertion
// carried the webmasters.readonly scope too; it answers only the users of a property (403 for
// the others and for a link outside the property), tells each link's scripted index status
// ("URL is unknown to Google" otherwise), counts a day's inspections (then 429 with a per-day
// quota error), and can answer as if the API were not enabled in the account's project.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/loopback_server.h"

namespace quorvel::test {

inline constexpr const char* kServiceAccountEmail = "pusher@quorvel-test.iam.gserviceaccount.com";

class FakeGoogle {
 public:
  FakeGoogle(std::int64_t quota, std::int64_t now);

  std::string Endpoint() const { return server_.Url("/").substr(0, server_.Url("/").size() - 1); }
  std::string TokenUri() const { return server_.Url("/token"); }
  // The service account's JSON key, with the test key and this server's token address.
  std::string KeyJson() const;
  // Only links of these hosts are owned; none given: every host is.
  void Own(std::set<std::string> hosts);
  void ScriptNext(Reply reply);
  std::vector<std::string> Published() const;  // the links accepted, in order
  std::vector<nlohmann::json> Claims() const;  // of every assertion, good or bad
  std::size_t TokensIssued() const;
  std::int64_t Remain() const;
  LoopbackServer& Server() { return server_; }

  // The account becomes a user of this property ("https://example.com/", "sc-domain:x.com").
  void GrantProperty(std::string property);
  // index.inspect's indexStatusResult for `link`.
  void SetInspection(const std::string& link, nlohmann::json indexStatusResult);
  void SetInspectionDayLimit(std::int64_t perDay);
  // Every inspection answers 403 SERVICE_DISABLED, as when the Search Console API is not enabled.
  void DisableSearchConsoleApi(bool disabled);
  std::size_t Inspections() const;  // answered with an index status
  // The link and property of every index.inspect call, in order.
  std::vector<std::pair<std::string, std::string>> InspectionCalls() const;

 private:
  Reply Answer(const RecordedRequest& request);
  Reply Token(const RecordedRequest& request);
  // One publish call: status line and JSON body.
  std::pair<std::string, std::string> Publish(const std::string& authorization,
                                              const std::string& body);
  Reply Batch(const RecordedRequest& request);
  Reply Inspect(const RecordedRequest& request);

  mutable std::mutex mutex_;
  std::int64_t remain_;
  std::int64_t now_;
  std::set<std::string> owned_;
  std::deque<Reply> scripted_;
  std::vector<std::string> published_;
  std::vector<nlohmann::json> claims_;
  std::map<std::string, bool> tokens_;  // issued; whether its assertion carried webmasters.readonly
  std::set<std::string> properties_;
  std::map<std::string, nlohmann::json> inspections_;
  std::int64_t inspectionsLeft_ = 2000;
  bool apiDisabled_ = false;
  std::size_t inspected_ = 0;
  std::vector<std::pair<std::string, std::string>> inspectionCalls_;
  LoopbackServer server_;  // last: its threads stop before the state above goes
};

// The host of "http(s)://host/…", lower-cased as written.
std::string HostOf(const std::string& link);

}  // namespace quorvel::test
