#include "cli/indexnow_target.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/baidu_target.h"
#include "cli/indexnow_reply.h"
#include "cli/retry_after.h"
#include "push/submit_request.h"
#include "text/text_search.h"

namespace quorvel::cli {

IndexNowTarget::IndexNowTarget(IndexNowTargetOptions options) : options_(std::move(options)) {}

std::string IndexNowTarget::Site() const { return ApiSite(options_.endpoint); }

std::string IndexNowTarget::RequestGroup(const Link& link) const {
  return IndexNowHost(link.shown);
}

SendResult IndexNowTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  const std::string host = links.empty() ? std::string() : IndexNowHost(links.front().shown);
  if (host.empty()) {
    SendResult result;
    result.verdict.links.assign(
        links.size(), {.outcome = Outcome::NotValid, .message = "no http or https address"});
    return result;
  }
  const SubmitReply reply =
      SubmitRequest({.api = options_.endpoint,
                     .body = IndexNowBody(host, options_, links),
                     .extraHeaders = "Content-Type: application/json; charset=utf-8",
                     .timeoutSeconds = options_.timeoutSeconds,
                     .connection = connection,
                     .caFile = options_.caFile});
  return {.httpStatus = reply.httpStatus,
          .verdict = JudgeIndexNowReply(reply.httpStatus, reply.status, reply.body, links.size()),
          .retryAfter = RetryAfter(reply.headers, SecondsNow(options_.now))};
}

bool IsIndexNowKey(std::string_view key) {
  return key.size() >= 8 && key.size() <= 128 && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-';
         });
}

std::string IndexNowHost(std::string_view link) {
  const std::string lower = AsciiLower(link.substr(0, 8));
  std::size_t start = 0;
  if (lower.starts_with("http://")) {
    start = 7;
  } else if (lower.starts_with("https://")) {
    start = 8;
  } else {
    return {};
  }
  std::string_view authority = link.substr(start);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  if (host.starts_with('[')) {
    host = host.substr(0, host.find(']') == std::string_view::npos ? 0 : host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.find_first_of(" \t\r\n\"") != std::string_view::npos) return {};
  return AsciiLower(host);
}

std::string IndexNowBody(const std::string& host, const IndexNowTargetOptions& options,
                         std::span<const Link> links) {
  nlohmann::json urls = nlohmann::json::array();
  for (const Link& link : links) urls.push_back(link.shown);
  nlohmann::json body = {{"host", host}, {"key", options.key}};
  if (!options.keyLocation.empty()) body["keyLocation"] = options.keyLocation;
  body["urlList"] = std::move(urls);
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvel::cli
