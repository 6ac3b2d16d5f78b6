/*
 * Sends links to a link-submission API and turns each reply into a SendResult. With batch 0 each
 * request posts one link's body as it is; otherwise the links go joined by newlines as text/plain.
 * Either way the reply is judged per link against their shown forms, and Retry-After is read
 * against the options' clock. ApiSite reduces the API address to the key that names the site.
 */
#include "cli/baidu_target.h"

#include <string>
#include <vector>

#include "cli/retry_after.h"
#include "push/submit_request.h"
#include "text/text_search.h"

namespace quorvel::cli {
namespace {

SendResult Judge(const SubmitReply& reply, std::span<const std::string> shown,
                 const BaiduTargetOptions& options) {
  // The reply's report and the API's host go to JudgeReply as the context for a missing or cut
  // reply.
  return {.httpStatus = reply.httpStatus,
          .verdict = JudgeReply(reply.httpStatus, reply.status, reply.body, shown,
                                {.report = reply.report, .host = HostOf(options.api)}),
          .retryAfter = RetryAfter(reply.headers, SecondsNow(options.now))};
}

// The value of query parameter `name` in `query` ("a=1&b=2"), or nothing.
std::optional<std::string> Parameter(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    // The name must be followed directly by '=', so "siteX=1" does not match "site". For example,
    // ("a=1&site=x.com", "site") gives "x.com", undecoded. The first match wins.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    // Without this break, remove_prefix(npos + 1) would remove nothing and the loop would never
    // end.
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

}  // namespace

BaiduTarget::BaiduTarget(BaiduTargetOptions options) : options_(std::move(options)) {}

std::size_t BaiduTarget::MaxLinksPerRequest() const {
  // Batch 0 means one link per request; any other batch is capped at kBaiduMaxBatch.
  return options_.batch == 0 ? 1 : std::min(options_.batch, kBaiduMaxBatch);
}

std::string BaiduTarget::Site() const { return ApiSite(options_.api); }

SendResult BaiduTarget::Send(std::span<const Link> links, KeptConnection* connection) const {
  std::vector<std::string> shown;
  shown.reserve(links.size());
  for (const Link& link : links) shown.push_back(link.shown);
  if (options_.batch == 0) {
    // Only the first link's sent form is posted, though `shown` holds every link; an empty span
    // posts an empty body.
    const Text body = links.empty() ? Text() : links.front().sent;
    return Judge(SubmitRequest({.api = options_.api,
                                .body = body,
                                .extraHeaders = options_.extraHeaders,
                                .timeoutSeconds = options_.timeoutSeconds,
                                .connection = connection,
                                .caFile = options_.caFile,
                                .proxy = options_.proxy}),
                 shown, options_);
  }
  Text body;
  for (const Link& link : links) {
    // Links are joined by single '\n' with none after the last, so two links give "a\nb".
    if (!body.empty()) body += '\n';
    body += link.sent;
  }
  Text headers = options_.extraHeaders;
  // CRLF separates the header added here from any extra headers given.
  if (!headers.empty()) headers += "\r\n";
  headers += "Content-Type: text/plain";
  return Judge(SubmitRequest({.api = options_.api,
                              .body = body,
                              .extraHeaders = headers,
                              .timeoutSeconds = options_.timeoutSeconds,
                              .connection = connection,
                              .caFile = options_.caFile,
                              .proxy = options_.proxy}),
               shown, options_);
}

SendResult BaiduTarget::QueryQuota() const {
  // "*" is no address: the API rejects it as not valid, spends nothing and still tells "remain".
  const std::vector<std::string> star{"*"};
  return Judge(SubmitRequest({.api = options_.api,
                              .body = "*",
                              .extraHeaders = options_.extraHeaders,
                              .timeoutSeconds = options_.timeoutSeconds,
                              .caFile = options_.caFile,
                              .proxy = options_.proxy}),
               star, options_);
}

std::string ApiSite(const Text& api) {
  std::string_view rest = api;
  const std::size_t scheme = rest.find("://");
  if (scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  std::string site(rest.substr(0, question));
  // The search for '@' starts at the first '/' and runs back, so an '@' in the path is kept.
  if (const std::size_t at = site.rfind('@', site.find('/')); at != std::string::npos) {
    site.erase(0, at + 1);  // user information is no part of the key
  }
  // The host without its port: the key names the site at the API, not a way to reach it.
  const std::size_t slash = site.find('/');
  std::string host = AsciiLower(site.substr(0, slash));
  // A colon followed by ']' lies inside an IPv6 literal and is kept, so "[::1]:8080" loses only
  // ":8080".
  if (const std::size_t colon = host.rfind(':');
      colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    host.resize(colon);
  }
  site = host + (slash == std::string::npos ? "" : site.substr(slash));
  if (question == std::string_view::npos) return site;
  const std::string_view query = rest.substr(question + 1);
  // "site" is tried before "appid" and only the first one found is kept; every other parameter, a
  // token among them, is dropped.
  for (const std::string_view name : {"site", "appid"}) {
    if (const auto value = Parameter(query, name))
      return site + "?" + std::string(name) + "=" + *value;
  }
  return site;
}

}  // namespace quorvel::cli
