#include "cli/fake_baidu_api.h"

#include <nlohmann/json.hpp>
#include <thread>

namespace quorvel::test {
namespace {

using Json = nlohmann::json;

// Only 200, 401 and 400 are passed in here; any status other than 200 or 401 is labelled "Bad
// Request".
Reply JsonReply(int status, const Json& body) {
  const char* reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : "Bad Request";
  return Reply::Http(std::to_string(status) + " " + reason, body.dump(),
                     "Content-Type: application/json\r\n");
}

std::string Parameter(const std::string& target, const std::string& name) {
  const std::size_t at = target.find(name + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 1;
  return target.substr(start, target.find('&', start) - start);
}

std::string Host(const std::string& link) {
  const std::size_t start = link.find("://");
  if (start == std::string::npos) return {};
  return link.substr(start + 3, link.find('/', start + 3) - start - 3);
}

// The non-empty lines of a request body, without their CR.
std::vector<std::string> Lines(const std::string& body) {
  // The loop runs while start <= size, so a last line without '\n' is still read. A trailing "\n"
  // yields an empty piece, which is dropped. For example, "a\r\nb\n" gives {"a", "b"}.
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= body.size();) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

// `server_` is built last and calls back into `Deliver`, which reads members set above it.
FakeBaiduApi::FakeBaiduApi(std::int64_t quota, std::string site, std::string token)
    : remain_(quota),
      site_(std::move(site)),
      token_(std::move(token)),
      server_([this](const RecordedRequest& r) { return Deliver(r); }) {}

// The token is the caller's choice, so tests can build an address with a wrong token; site and
// path are fixed.
std::string FakeBaiduApi::Api(const std::string& token) const {
  return server_.Url("/urls?site=" + site_ + "&token=" + token);
}

std::string FakeBaiduApi::DailyApi(const std::string& token) const {
  return Api(token) + "&type=daily";
}

void FakeBaiduApi::SetDailyQuota(std::int64_t quota) {
  std::lock_guard lock(mutex_);
  dailyRemain_ = quota;
}

std::int64_t FakeBaiduApi::DailyRemain() const {
  std::lock_guard lock(mutex_);
  return dailyRemain_;
}

FakeBaiduApi::~FakeBaiduApi() {
  Release();
  server_.Stop();
}

void FakeBaiduApi::Hold(std::set<std::string> links) {
  std::lock_guard lock(mutex_);
  held_ = std::move(links);
}

// `released_` is never set back to false, so after `Release` no later request is held even if
// `Hold` is called again.
void FakeBaiduApi::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  releasedChanged_.notify_all();
}

// Returns false if fewer than `count` requests are parked when the timeout ends. `Deliver`
// notifies each time `holding_` grows.
bool FakeBaiduApi::WaitForHeld(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return releasedChanged_.wait_for(lock, timeout, [&] { return holding_ >= count; });
}

void FakeBaiduApi::OnRequest(std::function<void(std::size_t)> hook) {
  std::lock_guard lock(mutex_);
  onRequest_ = std::move(hook);
}

void FakeBaiduApi::ScriptNext(Reply reply) {
  std::lock_guard lock(mutex_);
  scripted_.push_back(std::move(reply));
}

void FakeBaiduApi::ReplyTo(const std::string& link, Reply reply) {
  std::lock_guard lock(mutex_);
  byLink_.insert_or_assign(link, std::move(reply));
}

void FakeBaiduApi::StallAfter(std::size_t count) {
  std::lock_guard lock(mutex_);
  stallAfter_ = count;
}

void FakeBaiduApi::KeepAlive(std::size_t closeEvery) {
  std::lock_guard lock(mutex_);
  keepAlive_ = true;
  closeEvery_ = closeEvery;
}

void FakeBaiduApi::DelayReplies(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
}

// The delay and hook are copied under the lock and the hook runs without it. `std::mutex` is not
// recursive, so a hook that calls `Hold`, `Release` or `ScriptNext` would otherwise deadlock.
Reply FakeBaiduApi::Deliver(const RecordedRequest& request) {
  std::chrono::milliseconds delay{0};
  std::function<void(std::size_t)> hook;
  std::size_t arrived = 0;
  {
    std::unique_lock lock(mutex_);
    delay = delay_;
    hook = onRequest_;
    arrived = ++arrived_;
  }
  if (hook) hook(arrived);
  {
    std::unique_lock lock(mutex_);
    bool hold = false;
    // A request is held if any of its lines is a held link.
    for (const std::string& line : Lines(request.body)) hold = hold || held_.contains(line);
    if (hold && !released_) {
      ++holding_;
      releasedChanged_.notify_all();
      // The notify wakes `WaitForHeld` with the new count; `wait` gives up the lock while parked,
      // so `Release` can take it.
      releasedChanged_.wait(lock, [this] { return released_; });
      --holding_;
    }
  }
  // The sleep happens outside the lock, so delayed requests overlap instead of queueing behind one
  // another.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  Reply reply = Answer(request);
  std::lock_guard lock(mutex_);
  ++delivered_;
  // The connection closes when keep-alive is off, when the reply stalls, or on every
  // `closeEvery_`-th delivery; with 3, that is the 3rd, 6th and so on. Stalled replies count
  // toward `delivered_` too.
  if (!keepAlive_ || reply.stall || (closeEvery_ > 0 && delivered_ % closeEvery_ == 0)) {
    return reply;
  }
  return reply.KeptAlive();
}

void FakeBaiduApi::HideRemain() {
  std::lock_guard lock(mutex_);
  hideRemain_ = true;
}

std::int64_t FakeBaiduApi::Remain() const {
  std::lock_guard lock(mutex_);
  return remain_;
}

std::size_t FakeBaiduApi::AcceptedLinks() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

Reply FakeBaiduApi::Answer(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  // `stallAfter_` starts at SIZE_MAX, so by default nothing stalls. Stalls do not raise
  // `answered_`, so once the count is reached every later request stalls; `StallAfter(0)` stalls
  // the first.
  if (answered_ >= stallAfter_) {
    Reply stall;
    stall.stall = true;
    return stall;
  }
  ++answered_;
  // Scripted and by-link replies come before the token check and leave the quota and `accepted_`
  // untouched.
  if (!scripted_.empty()) {
    Reply next = scripted_.front();
    scripted_.pop_front();
    return next;
  }
  const std::vector<std::string> lines = Lines(request.body);
  for (const std::string& line : lines) {
    // The first body line, in body order, that has an entry wins, and the entry is consumed.
    if (const auto it = byLink_.find(line); it != byLink_.end()) {
      Reply once = std::move(it->second);
      byLink_.erase(it);
      return once;
    }
  }
  if (Parameter(request.target, "token") != token_) {
    return JsonReply(401, {{"error", 401}, {"message", "token is not valid"}});
  }
  if (lines.empty()) return JsonReply(400, {{"error", 400}, {"message", "empty content"}});
  if (lines.size() > 2000) {
    return JsonReply(400, {{"error", 400}, {"message", "only 2000 urls are allowed once"}});
  }
  Json notValid = Json::array();
  Json notSameSite = Json::array();
  std::int64_t valid = 0;
  for (const std::string& line : lines) {
    if (line.rfind("http://", 0) != 0 && line.rfind("https://", 0) != 0) {
      notValid.push_back(line);
    } else if (Host(line) != Parameter(request.target, "site")) {
      notSameSite.push_back(line);
    } else {
      ++valid;
    }
  }
  const bool daily = Parameter(request.target, "type") == "daily";
  // The two quotas are separate. `dailyRemain_` starts at 0, so a daily request with any valid
  // link is refused until `SetDailyQuota`.
  std::int64_t& remain = daily ? dailyRemain_ : remain_;
  // The quota applies to the whole request: with 3 left and 5 valid links, nothing is taken and
  // "over quota" comes back. A request whose lines are all invalid or of another site still gets a
  // 200 with a count of 0.
  if (valid > remain || (valid > 0 && remain == 0)) {
    return JsonReply(400, {{"error", 400}, {"message", "over quota"}});
  }
  remain -= valid;
  accepted_ += static_cast<std::size_t>(valid);
  // Key names follow the type, and "remain" is left out after `HideRemain`.
  Json reply = {{daily ? "success_daily" : "success", valid}};
  if (!hideRemain_) reply[daily ? "remain_daily" : "remain"] = remain;
  if (!notValid.empty()) reply["not_valid"] = notValid;
  if (!notSameSite.empty()) reply["not_same_site"] = notSameSite;
  return JsonReply(200, reply);
}

}  // namespace quorvel::test
