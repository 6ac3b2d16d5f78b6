/*
 * Inspects one link at a time against Search Console, with a token for both scopes from
 * GoogleToken. Inspect checks the link's host and any given property, gets a token, then tries
 * PropertyCandidates in order, one POST each, judged by JudgeInspection. It moves on only when the
 * account is no user of that property. A property that answered is kept per host in properties_,
 * guarded by mutex_ because the const Inspect is shared by inspecting threads. Learnt and Recall
 * carry that map across runs under "property:" names.
 */
#include "engines/google/google_inspector.h"

#include <vector>

#include "engines/engine_address.h"
#include "engines/google/google_engine.h"
#include "engines/google/google_protocol.h"
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kLearntPrefix = "property:";

}  // namespace

GoogleInspector::GoogleInspector(GoogleInspectorOptions options)
    : Inspector(kGoogleEngine),
      options_(std::move(options)),
      token_({.clientEmail = options_.account.clientEmail,
              .tokenUri = options_.account.tokenUri,
              .key = options_.key,
              .scope = InspectionScopes(),
              .transport = options_.transport}) {
  while (options_.endpoint.ends_with('/')) options_.endpoint.pop_back();
  // An empty site falls back to GoogleSite of this endpoint and the account's email.
  if (options_.site.empty())
    options_.site = GoogleSite(options_.endpoint, options_.account.clientEmail);
}

InspectResult GoogleInspector::Inspect(const Link& link, KeptConnection* connection) const {
  const std::string host = LinkHost(link.shown);
  if (host.empty()) return Unknown(Tr("no http or https address"));
  if (!options_.property.empty() && !PropertyCovers(options_.property, link.shown)) {
    // Google would refuse it as if the account were no user of the property.
    return Unknown(Tr("the link is not in the Search Console property {}", options_.property));
  }
  // An empty token turns the token's failure into the result, with its status, retry and stop; no
  // request is sent.
  const AccessToken token = token_.Get();
  if (token.token.empty()) {
    const LinkVerdict& failure = token.failure.links.front();
    InspectResult result{.httpStatus = token.httpStatus,
                         .refused = token.failure.stopRun,
                         .mayRetry = token.failure.retry,
                         .retryAfter = token.retryAfter};
    result.answer.why = failure.message;
    result.answer.reason = failure.reason;
    return result;
  }
  // A learnt property is looked up only when none was given, since a given one is the sole
  // candidate.
  const std::string learnt = options_.property.empty() ? LearntFor(host) : std::string();
  const std::vector<std::string> candidates =
      PropertyCandidates(link.shown, options_.property, learnt);
  const InspectionAccount account{.clientEmail = options_.account.clientEmail,
                                  .projectId = options_.account.projectId};
  std::vector<std::string> tried;
  InspectResult result;
  for (const std::string& property : candidates) {
    // tried grows before each send, so a not-a-user refusal names every property asked so far.
    tried.push_back(property);
    const SubmitReply reply = SendEngineRequest(
        options_.transport,
        {.url = options_.endpoint + std::string(kInspectionPath),
         .body = InspectionBody(link.shown, property),
         .headers = "Authorization: Bearer " + token.token + "\r\nContent-Type: application/json",
         .connection = connection});
    InspectionJudgement judgement =
        JudgeInspection(reply.httpStatus, reply.status, reply.body, account, tried,
                        ContextOf(reply, options_.endpoint));
    // The last reply's result is returned; if every candidate answers not-a-user, the final
    // refusal names them all.
    result = std::move(judgement.result);
    result.httpStatus = reply.httpStatus;
    if (result.mayRetry) result.retryAfter = RetryAfterOf(reply, options_.transport);
    if (judgement.notAUser) {
      // A property the account has lost is asked no more; the next form gets its turn.
      if (property == learnt) Forget(host, property);
      continue;
    }
    // Only a 2xx answer whose state is not Unknown is remembered, and only when no property was
    // given.
    if (options_.property.empty() && reply.httpStatus >= 200 && reply.httpStatus < 300 &&
        result.answer.state != IndexState::Unknown) {
      Remember(host, property);
    }
    break;
  }
  return result;
}

std::string GoogleInspector::LearntFor(const std::string& host) const {
  std::lock_guard lock(mutex_);
  const auto it = properties_.find(host);
  return it == properties_.end() ? std::string() : it->second;
}

void GoogleInspector::Remember(const std::string& host, const std::string& property) const {
  std::lock_guard lock(mutex_);
  properties_[host] = property;
}

void GoogleInspector::Forget(const std::string& host, const std::string& property) const {
  std::lock_guard lock(mutex_);
  // A property is forgotten only if it is still the stored one, so a newer choice for the host
  // made by another thread survives.
  if (const auto it = properties_.find(host); it != properties_.end() && it->second == property)
    properties_.erase(it);
}

std::map<std::string, std::string> GoogleInspector::Learnt() const {
  std::map<std::string, std::string> learnt;
  std::lock_guard lock(mutex_);
  for (const auto& [host, property] : properties_)
    learnt.emplace(std::string(kLearntPrefix) + host, property);
  return learnt;
}

void GoogleInspector::Recall(const std::map<std::string, std::string>& learnt) {
  std::lock_guard lock(mutex_);
  for (const auto& [name, property] : learnt) {
    // Only what Learnt gives: a host and a property of either form.
    if (!name.starts_with(kLearntPrefix) || name.size() == kLearntPrefix.size() ||
        !IsSearchConsoleProperty(property)) {
      continue;
    }
    properties_[name.substr(kLearntPrefix.size())] = property;
  }
}

}  // namespace quorvel::cli
