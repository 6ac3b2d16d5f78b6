/*
 * Submits to Bing per site. RequestGroup groups links by their Bing site, and Send takes the whole
 * span's site from its front link. Send looks up that site's remaining quota in left_, asks
 * GetUrlSubmissionQuota the first time, sends no more links than remain, and lowers the count by
 * the links accepted. lastSite_ records the site last sent to, for QueryQuota when no quota site
 * was given. Both mutable members change inside const methods, and only under mutex_.
 */
#include "engines/bing/bing_target.h"

#include <algorithm>

#include "engines/bing/bing_protocol.h"
#include "engines/engine_address.h"
#include "messages/messages.h"
#include "net/web_request.h"

namespace quorvel::cli {
namespace {

// Only a POST carries the JSON content type; a GET sends no headers.
SubmitReply Request(HttpMethod method, const Text& url, const Text& body,
                    const BingTargetOptions& options, KeptConnection* connection) {
  return SendEngineRequest(
      options.transport,
      {.url = url,
       .body = body,
       .headers = method == HttpMethod::Post ? "Content-Type: application/json; charset=utf-8" : "",
       .method = method,
       .connection = connection});
}

}  // namespace

// Trailing slashes are stripped so Address never produces a double slash.
BingTarget::BingTarget(BingTargetOptions options)
    : Target(kBingEngine), options_(std::move(options)) {
  while (options_.endpoint.ends_with('/')) options_.endpoint.pop_back();
}

std::string BingTarget::Site() const { return ApiSite(options_.endpoint); }

std::size_t BingTarget::MaxLinksPerRequest() const { return kBingMaxBatch; }

std::string BingTarget::RequestGroup(const Link& link) const { return BingSite(link.shown); }

Text BingTarget::Address(std::string_view method) const {
  // The trailing "?" lets callers append the query directly, e.g.
  // "…/json/SubmitUrlBatch?apikey=…".
  return options_.endpoint + "/" + std::string(method) + "?";
}

SendResult BingTarget::AskQuota(const std::string& site, KeptConnection* connection) const {
  const SubmitReply reply =
      Request(HttpMethod::Get,
              Address("GetUrlSubmissionQuota") + "siteUrl=" + PercentEncoded(site) +
                  "&apikey=" + PercentEncoded(options_.apiKey),
              "", options_, connection);
  SendResult result{.httpStatus = reply.httpStatus,
                    .retryAfter = RetryAfterOf(reply, options_.transport)};
  const std::optional<std::int64_t> quota =
      reply.httpStatus == 200 ? ParseBingQuota(reply.body) : std::nullopt;
  if (quota) {
    result.verdict.remain = quota;
    return result;
  }
  // The error says why (a wrong key, a site not verified); its one link verdict is what the
  // site's links get when none can be sent.
  result.verdict = JudgeBingReply(reply.httpStatus, reply.status, reply.body, 1,
                                  ContextOf(reply, options_.endpoint));
  // A 200 without a quota would be judged accepted, so it is turned into one failed link verdict.
  if (reply.httpStatus == 200 && result.verdict.message.empty()) {
    result.verdict.message = Tr("the quota reply tells no DailyQuota");
    result.verdict.links = {{.outcome = Outcome::Failed,
                             .message = result.verdict.message,
                             .reason = FailureReason::Http}};
  }
  return result;
}

SendResult BingTarget::QueryQuota() const {
  std::string site = options_.quotaSite;
  // The configured quota site comes first; otherwise the last site sent to is used.
  if (site.empty()) {
    std::lock_guard lock(mutex_);
    site = lastSite_;
  }
  if (site.empty()) {
    SendResult none;
    none.verdict.message = Tr("no site to ask Bing about: give --domain with the site's address");
    return none;
  }
  return AskQuota(site, nullptr);
}

SendResult BingTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  const std::string site = links.empty() ? std::string() : BingSite(links.front().shown);
  SendResult result;
  if (site.empty()) {
    result.verdict.links.assign(
        links.size(), {.outcome = Outcome::NotValid, .message = Tr("no http or https address")});
    return result;
  }
  std::optional<std::int64_t> left;
  {
    std::lock_guard lock(mutex_);
    lastSite_ = site;
    // The cached count is copied out under the lock so the request below runs without holding it.
    if (const auto it = left_.find(site); it != left_.end()) left = it->second;
  }
  if (!left) {
    const SendResult quota = AskQuota(site, connection);
    // Nothing is sent when the key stops the run, a 200 tells no quota, or a 4xx is not retryable.
    if (!quota.verdict.remain && (quota.verdict.stopRun || quota.httpStatus == 200 ||
                                  (quota.httpStatus >= 400 && !quota.verdict.retry))) {
      // The key or the site was refused: the links get that answer, none is sent.
      result = quota;
      // front() exists because AskQuota's failure path always leaves exactly one link verdict.
      LinkVerdict each = quota.verdict.links.front();
      each.outcome = quota.verdict.quotaExhausted ? Outcome::QuotaExhausted
                     : quota.httpStatus == 200    ? Outcome::Failed
                                                  : Outcome::Refused;
      each.message = quota.verdict.message;
      result.verdict.links.assign(links.size(), each);
      return result;
    }
    // No usable quota reply (no reply, 5xx): send anyway; Bing says when the quota is spent.
    left = quota.verdict.remain;
    if (left) {
      std::lock_guard lock(mutex_);
      left_[site] = *left;
    }
  }
  std::size_t count = links.size();
  // E.g. 3 left and 10 links give a count of 3; a negative count clamps to 0.
  if (left)
    count =
        std::min<std::size_t>(count, static_cast<std::size_t>(std::max<std::int64_t>(*left, 0)));
  // Nothing left: every link is marked quota exhausted and no request is made.
  if (count == 0) {
    result.verdict.links.assign(links.size(),
                                {.outcome = Outcome::QuotaExhausted,
                                 .message = Tr("the day's quota for {} is used up", site)});
    result.verdict.message = result.verdict.links.front().message;
    result.verdict.quotaExhausted = true;
    result.verdict.remain = 0;
    return result;
  }
  const std::span<const Link> sent = links.first(count);
  const SubmitReply reply = Request(
      HttpMethod::Post, Address("SubmitUrlBatch") + "apikey=" + PercentEncoded(options_.apiKey),
      BingSubmitBody(site, sent), options_, connection);
  result = {.httpStatus = reply.httpStatus,
            .verdict = JudgeBingReply(reply.httpStatus, reply.status, reply.body, count,
                                      ContextOf(reply, options_.endpoint)),
            .retryAfter = RetryAfterOf(reply, options_.transport)};
  // E.g. 3 left and 2 accepted leave 1 cached.
  if (left && !result.verdict.quotaExhausted) {
    const auto accepted = static_cast<std::int64_t>(
        std::count_if(result.verdict.links.begin(), result.verdict.links.end(),
                      [](const LinkVerdict& v) { return v.outcome == Outcome::Accepted; }));
    std::lock_guard lock(mutex_);
    left_[site] = std::max<std::int64_t>(*left - accepted, 0);
    result.verdict.remain = left_[site];
  }
  if (count < links.size()) {
    // The rest of the request is beyond the day's quota: the run stops here for this engine.
    result.verdict.links.resize(
        links.size(),
        {.outcome = Outcome::NotSent, .message = Tr("beyond the day's quota for {}", site)});
    // The quota is marked spent only when the request itself will not be retried.
    if (!result.verdict.retry) {
      result.verdict.quotaExhausted = true;
      result.verdict.remain = 0;
    }
  }
  return result;
}

}  // namespace quorvel::cli
