/*
 * Sends links to an IndexNow endpoint, one request per host. Send first checks that the links have
 * a host, then asks KeyFileVerdict. KeyFileVerdict fetches that host's key file once and caches
 * the outcome per host under a mutex, where an empty problem means the file is fine. A cached
 * problem refuses every link without a request. Only after the key file passes does Send POST the
 * JSON body, judge the reply and read Retry-After.
 */
#include "cli/indexnow_target.h"

#include "cli/baidu_target.h"
#include "cli/messages.h"
#include "cli/retry_after.h"
#include "net/web_request.h"
#include "push/submit_request.h"

namespace quorvel::cli {

IndexNowTarget::IndexNowTarget(IndexNowTargetOptions options) : options_(std::move(options)) {}

std::string IndexNowTarget::Site() const { return ApiSite(options_.endpoint); }

// Grouping by host gives each request links of a single host, matching the one "host" its body
// names.
std::string IndexNowTarget::RequestGroup(const Link& link) const {
  return IndexNowHost(link.shown);
}

// Returns nothing when the key file holds the key, and a refusal for every link when it does not.
// It returns a retryable failure when the file got no reply. That failure is not cached, so the
// next call fetches the file again.
std::optional<SendResult> IndexNowTarget::KeyFileVerdict(const std::string& host,
                                                         std::span<const Link> links) const {
  {
    // The lock is held only for the cache, not during the request. Two threads may fetch the same
    // host's file, and emplace keeps whichever entry came first.
    std::lock_guard lock(mutex_);
    if (const auto it = keyFiles_.find(host); it != keyFiles_.end()) {
      if (it->second.empty()) return std::nullopt;
      SendResult refused;
      refused.verdict.links.assign(links.size(),
                                   {.outcome = Outcome::Refused, .message = it->second});
      refused.verdict.message = it->second;
      return refused;
    }
  }
  // links is non-empty here, because Send returns earlier for an empty span, whose host is empty.
  const std::string url = options_.keyLocation.empty()
                              ? IndexNowKeyFileUrl(links.front().shown, options_.key)
                              : options_.keyLocation;
  Text headers;
  Text status;
  Bytes body;
  NetReport report;
  // Only this many bytes of the reply are kept for the key check.
  constexpr std::uint64_t kKeyFileBytes = 4096;  // a key is at most 128 characters
  WebRequest({.url = options_.keyFileAddress ? options_.keyFileAddress(url) : url,
              .responseHeaders = &headers,
              .proxy = options_.proxy,
              .timeoutSeconds = options_.timeoutSeconds,
              .status = &status,
              .responseBytes = &body,
              .proxyRule = ProxyRule::kUrlOrEnvironment,
              .caFile = options_.caFile,
              .keepBodyBytes = kKeyFileBytes,
              .report = &report});
  const int httpStatus = HttpStatusCode(headers);
  if (httpStatus == 0) {
    // Not known yet: asked again with the next try.
    SendResult failed{
        .verdict = NoReplyVerdict(status, {.report = report, .host = HostOf(url)}, links.size())};
    // Each link's message is prefixed with the key file's address, so the failure is not taken for
    // one of the submission itself.
    for (LinkVerdict& v : failed.verdict.links)
      v.message = Tr("the key file {}: {}", url, v.message);
    return failed;
  }
  std::string problem = KeyFileProblem(httpStatus, body, options_.key);
  if (!problem.empty()) {
    problem = Tr("the key file {} {}; nothing was sent for {}", url, problem, host);
  }
  {
    std::lock_guard lock(mutex_);
    // An empty problem is stored too, marking the host as checked and passed.
    keyFiles_.emplace(host, problem);
  }
  // The host is now cached, so this second call returns from the cached branch and builds the
  // verdict there.
  return KeyFileVerdict(host, links);
}

SendResult IndexNowTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  // An empty span gives an empty host, and so an empty verdict with no request made.
  const std::string host = links.empty() ? std::string() : IndexNowHost(links.front().shown);
  if (host.empty()) {
    SendResult result;
    result.verdict.links.assign(
        links.size(), {.outcome = Outcome::NotValid, .message = "no http or https address"});
    return result;
  }
  if (std::optional<SendResult> stopped = KeyFileVerdict(host, links)) return *std::move(stopped);
  const SubmitReply reply =
      SubmitRequest({.api = options_.endpoint,
                     .body = IndexNowBody(host, options_.key, options_.keyLocation, links),
                     .extraHeaders = "Content-Type: application/json; charset=utf-8",
                     .timeoutSeconds = options_.timeoutSeconds,
                     .connection = connection,
                     .caFile = options_.caFile,
                     .proxy = options_.proxy});
  // Retry-After may be a date, read against the injected clock when one is given.
  return {
      .httpStatus = reply.httpStatus,
      .verdict = JudgeIndexNowReply(reply.httpStatus, reply.status, reply.body, links.size(),
                                    {.report = reply.report, .host = HostOf(options_.endpoint)}),
      .retryAfter = RetryAfter(reply.headers, SecondsNow(options_.now))};
}

}  // namespace quorvel::cli
