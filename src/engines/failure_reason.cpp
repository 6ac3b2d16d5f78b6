#include "engines/failure_reason.h"

#include "engines/verdict.h"
#include "messages/messages.h"
#include "text/encoding.h"

namespace quorvel::cli {

std::string ReasonWords(std::string_view reason, std::string_view host, std::string_view detail) {
  const std::string h(host);
  const std::string d(detail);
  for (const FailureReason& r : kFailureReasons) {
    if (r.code != reason) continue;
    std::string words = Tr(r.words, h, d);
    if (r.detailAfter && !detail.empty()) words += ": " + d;
    return words;
  }
  std::string words = Tr("the request to {} failed", h);
  if (!detail.empty()) words += ": " + d;
  return words;
}

RequestVerdict NoReplyVerdict(const Text& transportStatus, const ReplyContext& context,
                              std::size_t links) {
  RequestVerdict verdict;
  const NetReport& report = context.report;
  const bool redirected = report.fault == NetFault::kRedirected;
  std::string reason(NetFaultCode(report.fault));
  std::string message = reason.empty() ? Cp936ToUtf8(transportStatus)
                                       : ReasonWords(reason, context.host, report.detail);
  if (reason.empty()) reason = "connect";  // no reason known: nothing came back from the host
  verdict.links.assign(links,
                       LinkVerdict{.outcome = redirected ? Outcome::Refused : Outcome::Failed,
                                   .message = message,
                                   .reason = reason});
  verdict.message = std::move(message);
  verdict.retry = !redirected;
  verdict.stopRun = redirected;
  return verdict;
}

std::string UnreadableReason(const ReplyContext& context) {
  if (context.report.bodyCut) return "too_large";
  if (context.report.fault != NetFault::kNone)
    return std::string(NetFaultCode(context.report.fault));
  return std::string(kReasonHttp);
}

std::string UnreadableWords(const ReplyContext& context) {
  if (context.report.bodyCut) return ReasonWords("too_large", context.host, "");
  if (context.report.fault != NetFault::kNone) {
    return ReasonWords(NetFaultCode(context.report.fault), context.host, context.report.detail);
  }
  return context.host.empty() ? Tr("unreadable reply")
                              : Tr("unreadable reply from {}", context.host);
}

std::string HostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);  // user information is no part of what is shown
  }
  return std::string(rest);
}

}  // namespace quorvel::cli
