#pragma once
// A loopback server that answers like Bing Webmaster's URL Submission API under /json:
// GetUrlSubmissionQuota (GET, siteUrl and apikey) and SubmitUrlBatch (POST, apikey, a JSON body
// {"siteUrl", "urlList"}). Each verified site has its own daily quota. Errors come as Bing's
// {"ErrorCode", "Message"}: 3 for a wrong key, 14 for a site not verified, 2 "quota remaining
// for today: 0" for too many links, 8 for more than 500 links or a link of another site.
// GetUrlInfo (GET, siteUrl, url and apikey) answers {"d": …} from a table by link, a page never
// crawled (Bing's year-1 dates) otherwise. Scripted replies answer the next requests first.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace quorvel::test {

inline constexpr const char* kBingKey = "0123456789abcdef0123456789ABCDEF";

class FakeBing {
 public:
  // Daily quota by site ("https://www.example.com").
  explicit FakeBing(std::map<std::string, std::int64_t> quotas);

  std::string Endpoint() const { return server_.Url("/webmaster/api.svc/json"); }
  void ScriptNext(Reply reply);
  std::vector<nlohmann::json> Batches() const;  // every SubmitUrlBatch body, in order
  std::size_t QuotaAsks() const;
  std::int64_t Remain(const std::string& site) const;
  // GetUrlInfo's "d" object for `link`.
  void SetUrlInfo(const std::string& link, nlohmann::json d);
  std::size_t UrlInfoAsks() const;
  LoopbackServer& Server() { return server_; }

 private:
  Reply Answer(const RecordedRequest& request);

  mutable std::mutex mutex_;
  std::map<std::string, std::int64_t> quotas_;
  std::deque<Reply> scripted_;
  std::vector<nlohmann::json> batches_;
  std::size_t quotaAsks_ = 0;
  std::map<std::string, nlohmann::json> urlInfo_;
  std::size_t urlInfoAsks_ = 0;
  LoopbackServer server_;  // last: its threads stop before the state above goes
};

}  // namespace quorvel::test
