/*
 * Sends IndexNow requests host by host, after checking once per host that the site serves the key
 * file. Send first rejects links that have no host, then asks KeyFileVerdict. On first use for a
 * host, KeyFileVerdict fetches the key file, stores the outcome in keyFiles_ under the mutex and
 * calls itself to read that outcome back. Only after that is the JSON body posted and the reply
 * judged. A fetch that gets no reply is not stored, so the next Send for that host fetches again.
 */
#include "engines/indexnow/indexnow_target.h"

#include "engines/engine_address.h"
#include "messages/messages.h"
#include "net/web_request.h"

namespace quorvel::cli {

IndexNowTarget::IndexNowTarget(IndexNowTargetOptions options)
    : Target(kIndexNowEngine), options_(std::move(options)) {}

std::string IndexNowTarget::Site() const { return ApiSite(options_.endpoint); }

std::string IndexNowTarget::RequestGroup(const Link& link) const { return LinkHost(link.shown); }

std::optional<SendResult> IndexNowTarget::KeyFileVerdict(const std::string& host,
                                                         std::span<const Link> links) const {
  {
    std::lock_guard lock(mutex_);
    // A stored empty problem lets the links go. A stored problem refuses every link with that
    // text, without a new fetch.
    if (const auto it = keyFiles_.find(host); it != keyFiles_.end()) {
      if (it->second.empty()) return std::nullopt;
      SendResult refused;
      refused.verdict.links.assign(links.size(),
                                   {.outcome = Outcome::Refused, .message = it->second});
      refused.verdict.message = it->second;
      return refused;
    }
  }
  // Without a keyLocation, the file is looked for under the first link's host. With one, that
  // single address is fetched for every host.
  const std::string url = options_.keyLocation.empty()
                              ? IndexNowKeyFileUrl(links.front().shown, options_.key)
                              : options_.keyLocation;
  // Only this much of the body is kept, which is plenty for a first line holding a key.
  constexpr std::uint64_t kKeyFileBytes = 4096;  // a key is at most 128 characters
  const WebResponse keyFile = SendWebRequest(
      HttpMethod::Get, {.url = options_.keyFileAddress ? options_.keyFileAddress(url) : url,
                        .proxy = options_.transport.proxy,
                        .timeoutSeconds = options_.transport.timeoutSeconds,
                        .proxyRule = ProxyRule::UrlOrEnvironment,
                        .stop = options_.transport.stop,
                        .caFile = options_.transport.caFile,
                        .keepBodyBytes = kKeyFileBytes});
  if (keyFile.httpStatus == 0) {
    // Not known yet: asked again with the next try.
    SendResult failed{.verdict = NoReplyVerdict(keyFile.status,
                                                {.report = keyFile.report, .host = HostOf(url)},
                                                links.size())};
    // Each link's message is prefixed with the key file's address, so the failure is not read as
    // the endpoint's.
    for (LinkVerdict& v : failed.verdict.links)
      v.message = Tr("the key file {}: {}", url, v.message);
    return failed;
  }
  std::string problem = KeyFileProblem(keyFile.httpStatus, keyFile.body, options_.key);
  if (!problem.empty()) {
    problem = Tr("the key file {} {}; nothing was sent for {}", url, problem, host);
  }
  {
    // emplace keeps an existing entry. If two sends for one host fetched at once, the later result
    // is dropped and both read the first.
    std::lock_guard lock(mutex_);
    keyFiles_.emplace(host, problem);
  }
  // The recursive call reads back the entry just stored and returns at the lookup, so both the
  // passing and the refused case take one path.
  return KeyFileVerdict(host, links);
}

SendResult IndexNowTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  // An empty span gives an empty host, which returns an empty verdict list without touching
  // links.front().
  const std::string host = links.empty() ? std::string() : LinkHost(links.front().shown);
  if (host.empty()) {
    SendResult result;
    result.verdict.links.assign(
        links.size(), {.outcome = Outcome::NotValid, .message = "no http or https address"});
    return result;
  }
  if (std::optional<SendResult> stopped = KeyFileVerdict(host, links)) return *std::move(stopped);
  const SubmitReply reply = SendEngineRequest(
      options_.transport, {.url = options_.endpoint,
                           .body = IndexNowBody(host, options_.key, options_.keyLocation, links),
                           .headers = "Content-Type: application/json; charset=utf-8",
                           .connection = connection});
  return {.httpStatus = reply.httpStatus,
          .verdict = JudgeIndexNowReply(reply.httpStatus, reply.status, reply.body, links.size(),
                                        ContextOf(reply, options_.endpoint)),
          .retryAfter = RetryAfterOf(reply, options_.transport)};
}

}  // namespace quorvel::cli
