#pragma once
// A loopback server that answers like Shenma's link push at /push: the query names the site,
// user_name, resource_name=mip_add and the token; the body is text/plain, one link per line. The
// JSON reply's "returnCode": 200 taken, 201 a wrong token or user, 202 when the links would go
// beyond the day's quota, 400 for an empty body, more than 2000 links, a link of another site or
// a body that is not text/plain. Scripted replies answer the next requests first.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace quorvel::test {

class FakeShenma {
 public:
  FakeShenma(std::int64_t quota, std::string token, std::string userName,
             std::string site = "www.example.com");

  // The push address the platform gives, with the right token or another one.
  std::string Api() const { return Api(token_); }
  std::string Api(const std::string& token) const;
  void ScriptNext(Reply reply);
  // A reply with this returnCode and errorMsg.
  static Reply Code(int returnCode, const std::string& errorMsg = "");
  void SetQuota(std::int64_t quota);
  std::vector<std::vector<std::string>> Bodies() const;  // each request's links, in order
  LoopbackServer& Server() { return server_; }

 private:
  Reply Answer(const RecordedRequest& request);

  mutable std::mutex mutex_;
  std::int64_t remain_;
  std::string token_;
  std::string userName_;
  std::string site_;
  std::deque<Reply> scripted_;
  std::vector<std::vector<std::string>> bodies_;
  LoopbackServer server_;  // last: its threads stop before the state above goes
};

}  // namespace quorvel::test
