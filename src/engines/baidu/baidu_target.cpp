/*
 * Sends links to the Baidu submission API in one of two modes chosen by options_.batch. In
 * per-link mode the front link's sent text is the whole body and only the extra headers go along.
 * In batch mode the links' sent texts are joined one per line and a text/plain content type is
 * added. Every reply, including QueryQuota's, passes through Judge, which turns the transport's
 * SubmitReply into a SendResult.
 */
#include "engines/baidu/baidu_target.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engines/baidu/api_reply.h"
#include "engines/engine_address.h"
#include "text/text_search.h"

namespace quorvel::cli {
namespace {

// Packs the HTTP status, the verdict JudgeReply reads from status, transport status and body
// against the shown links, and the retry delay into one SendResult, so every request here reports
// alike.
SendResult Judge(const SubmitReply& reply, std::span<const std::string> shown,
                 const BaiduTargetOptions& options) {
  return {.httpStatus = reply.httpStatus,
          .verdict = JudgeReply(reply.httpStatus, reply.status, reply.body, shown,
                                ContextOf(reply, options.api)),
          .retryAfter = RetryAfterOf(reply, options.transport)};
}

}  // namespace

BaiduTarget::BaiduTarget(const EngineDescription& engine, BaiduTargetOptions options)
    : Target(engine), options_(std::move(options)) {}

std::size_t BaiduTarget::MaxLinksPerRequest() const {
  // A batch of 0 means one link per request; any other value is capped, e.g. 5000 gives 2000 and
  // 300 stays 300.
  return options_.batch == 0 ? 1 : std::min(options_.batch, kBaiduMaxBatch);
}

std::string BaiduTarget::Site() const { return ApiSite(options_.api); }

std::string BaiduTarget::SiteOrigin() const { return SiteParameterOrigin(options_.api); }

SendResult BaiduTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  // The shown forms are kept in request order in both modes, so the verdict can name each link.
  std::vector<std::string> shown;
  shown.reserve(links.size());
  for (const Link& link : links) shown.push_back(link.shown);
  if (options_.batch == 0) {
    // MaxLinksPerRequest is 1 in this mode, so only the front link's sent text forms the body; an
    // empty span sends an empty body.
    const Text body = links.empty() ? Text() : links.front().sent;
    return Judge(SendEngineRequest(options_.transport, {.url = options_.api,
                                                        .body = body,
                                                        .headers = options_.extraHeaders,
                                                        .connection = connection}),
                 shown, options_);
  }
  Text body;
  for (const Link& link : links) {
    // The separator goes only between links, e.g. three links give "a\nb\nc" with no trailing
    // newline.
    if (!body.empty()) body += '\n';
    body += link.sent;
  }
  Text headers = options_.extraHeaders;
  // CR LF is added only after existing extra headers, so the content type never follows an empty
  // line.
  if (!headers.empty()) headers += "\r\n";
  headers += "Content-Type: text/plain";
  return Judge(
      SendEngineRequest(
          options_.transport,
          {.url = options_.api, .body = body, .headers = headers, .connection = connection}),
      shown, options_);
}

SendResult BaiduTarget::QueryQuota() const {
  // "*" is no address: the API rejects it as not valid, spends nothing and still tells "remain".
  const std::vector<std::string> star{"*"};
  // The single "*" stands as the shown list, so the verdict has exactly one link entry.
  return Judge(
      SendEngineRequest(options_.transport,
                        {.url = options_.api, .body = "*", .headers = options_.extraHeaders}),
      star, options_);
}

}  // namespace quorvel::cli
