#pragma once
// A loopback server that answers like Baidu's link-submission API: one link per line, JSON
// replies with "success", "remain", "not_same_site" and "not_valid"; 401 for a wrong token, 400
// "over quota" once the quota is spent, 400 for more than 2000 links or an empty body. An
// address with "type=daily" is the daily type: a quota of its own, told as "success_daily" and
// "remain_daily". Scripted faults (5xx, stalls, resets) answer the next requests before the
// normal rules do.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "support/loopback_server.h"

namespace quorvel::test {

class FakeBaiduApi {
 public:
  explicit FakeBaiduApi(std::int64_t quota, std::string site = "www.example.com",
                        std::string token = "good");
  ~FakeBaiduApi();  // lets held replies go, so the server's threads can end
  FakeBaiduApi(const FakeBaiduApi&) = delete;
  FakeBaiduApi& operator=(const FakeBaiduApi&) = delete;

  // The submission address with the right token, or another one.
  std::string Api(const std::string& token = "good") const;
  // The daily type's address ("…&type=daily") and its quota (none until set).
  std::string DailyApi(const std::string& token = "good") const;
  void SetDailyQuota(std::int64_t quota);
  std::int64_t DailyRemain() const;
  void ScriptNext(Reply reply);
  // The first request that carries `link` gets this reply instead of the usual one.
  void ReplyTo(const std::string& link, Reply reply);
  // After `count` answered requests every further one stalls (no reply) until the server stops.
  void StallAfter(std::size_t count);
  // Replies keep their connection open; every `closeEvery`-th one (0: none) closes it.
  void KeepAlive(std::size_t closeEvery = 0);
  // Each reply waits this long first (outside the lock), so requests overlap.
  void DelayReplies(std::chrono::milliseconds delay);
  // Replies to requests that carry any of these links wait until Release(), then are answered as
  // usual. Chosen by link, not by arrival: requests sent at once may arrive in any order.
  void Hold(std::set<std::string> links);
  void Release();
  // Waits until `count` requests are being held at the same time.
  bool WaitForHeld(std::size_t count, std::chrono::milliseconds timeout);
  // Called on the server's thread as each request arrives (1-based count), before its reply.
  void OnRequest(std::function<void(std::size_t)> hook);
  // Replies no longer tell "remain": the client learns of the quota only from "over quota".
  void HideRemain();
  std::int64_t Remain() const;
  std::size_t AcceptedLinks() const;
  LoopbackServer& Server() { return server_; }

 private:
  Reply Answer(const RecordedRequest& request);
  Reply Deliver(const RecordedRequest& request);

  mutable std::mutex mutex_;
  std::int64_t remain_;
  std::int64_t dailyRemain_ = 0;
  std::size_t accepted_ = 0;
  std::size_t answered_ = 0;
  std::size_t stallAfter_ = SIZE_MAX;
  std::string site_;
  std::string token_;
  std::deque<Reply> scripted_;
  std::map<std::string, Reply> byLink_;
  bool keepAlive_ = false;
  bool hideRemain_ = false;
  std::size_t closeEvery_ = 0;
  std::size_t delivered_ = 0;
  std::chrono::milliseconds delay_{0};
  std::set<std::string> held_;  // links whose replies wait for Release()
  std::size_t holding_ = 0;     // requests waiting for Release() now
  std::size_t arrived_ = 0;
  bool released_ = false;
  std::condition_variable releasedChanged_;  // also: one more is held
  std::function<void(std::size_t)> onRequest_;
  LoopbackServer server_;  // last: its threads stop before the state above goes
};

}  // namespace quorvel::test
