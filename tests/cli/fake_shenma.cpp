/*
 * Answer, handed to the loopback server by the constructor, holds the mutex that also guards the
 * setters and Bodies. It logs each request's links and returns a queued scripted reply if there is
 * one. Otherwise it checks the address, the body, each link's host and the quota in turn, and the
 * first failure chooses the returnCode.
 */
#include "cli/fake_shenma.h"

#include <nlohmann/json.hpp>

namespace quorvel::test {
namespace {

// Returns the undecoded value of the first name=value pair after '?', or empty if there is none;
// for "/push?site=a&token=t" and "token" it gives "t".
std::string Query(const std::string& target, const std::string& name) {
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return {};
  const std::string query = target.substr(question + 1);
  for (std::size_t at = 0; at <= query.size();) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

// Splits on '\n' and drops empty lines, so "a\n\nb" gives {"a", "b"}, and a last line without a
// newline still counts.
std::vector<std::string> Lines(const std::string& body) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < body.size();) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    if (end > start) lines.push_back(body.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The host with its port and case as written; with no '/' after it, the rest of the link.
std::string Host(const std::string& link) {
  const std::size_t start = link.find("://");
  if (start == std::string::npos) return {};
  return link.substr(start + 3, link.find('/', start + 3) - start - 3);
}

}  // namespace

FakeShenma::FakeShenma(std::int64_t quota, std::string token, std::string userName,
                       std::string site)
    : remain_(quota),
      token_(std::move(token)),
      userName_(std::move(userName)),
      site_(std::move(site)),
      server_([this](const RecordedRequest& r) { return Answer(r); }) {}

std::string FakeShenma::Api(const std::string& token) const {
  return server_.Url("/push?site=" + site_ + "&user_name=" + userName_ +
                     "&resource_name=mip_add&token=" + token);
}

// Always HTTP 200; the outcome is carried only in returnCode.
Reply FakeShenma::Code(int returnCode, const std::string& errorMsg) {
  return Reply::Http("200 OK",
                     nlohmann::json{{"returnCode", returnCode}, {"errorMsg", errorMsg}}.dump(),
                     "Content-Type: application/json\r\n");
}

void FakeShenma::ScriptNext(Reply reply) {
  std::lock_guard lock(mutex_);
  scripted_.push_back(std::move(reply));
}

void FakeShenma::SetQuota(std::int64_t quota) {
  std::lock_guard lock(mutex_);
  remain_ = quota;
}

std::vector<std::vector<std::string>> FakeShenma::Bodies() const {
  std::lock_guard lock(mutex_);
  return bodies_;
}

Reply FakeShenma::Answer(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  const std::vector<std::string> links = Lines(request.body);
  // Logged before any check, so scripted and refused requests appear in Bodies too.
  bodies_.push_back(links);
  if (!scripted_.empty()) {
    Reply next = scripted_.front();
    scripted_.pop_front();
    return next;
  }
  if (!request.requestLine.starts_with("POST /push?") || Query(request.target, "token") != token_ ||
      Query(request.target, "user_name") != userName_) {
    return Code(201, "token校验失败");
  }
  if (request.Header("Content-Type") != "text/plain" || links.empty() || links.size() > 2000) {
    return Code(400, "urls格式错误");
  }
  for (const std::string& link : links) {
    if (Host(link) != Query(request.target, "site")) return Code(400, "站点不一致: " + link);
  }
  // All or nothing: with remain_ 3, four links get 202 and leave 3, while three links get 200 and
  // leave 0.
  if (static_cast<std::int64_t>(links.size()) > remain_) return Code(202, "超出当日配额");
  remain_ -= static_cast<std::int64_t>(links.size());
  return Code(200);
}

}  // namespace quorvel::test
