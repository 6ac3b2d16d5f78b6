#include "engines/failure_reason.h"

#include "engines/verdict.h"
#include "messages/messages.h"
#include "text/encoding.h"

namespace quorvel::cli {

std::string ReasonWords(std::string_view reason, std::string_view host, std::string_view detail) {
  const std::string h(host);
  std::string words;
  if (reason == "dns") {
    words = Tr("host not found: {}", h);
  } else if (reason == "connect") {
    words = Tr("could not connect to {} (refused or unreachable)", h);
  } else if (reason == "timeout") {
    words = Tr("{} did not answer in time", h);
  } else if (reason == "certificate") {
    words = Tr("the certificate of {} is not trusted (unknown issuer, expired or another name)", h);
  } else if (reason == "tls") {
    words = Tr("the secure connection to {} failed", h);
  } else if (reason == "reset") {
    words = Tr("the connection to {} was dropped", h);
  } else if (reason == "redirected") {
    words = Tr("{} redirected the submission ({}); it was not followed, and no reply was believed",
               h, detail);
    return words;
  } else if (reason == "too_large") {
    words = Tr("the reply of {} was larger than 1 MiB and cut; what was kept is no reply", h);
    return words;
  } else if (reason == "proxy") {
    words = Tr("the proxy did not carry the request to {}", h);
  } else if (reason == kReasonHttp) {
    words = Tr("{} answered what the engine does not document", h);
  } else {
    words = Tr("the request to {} failed", h);
  }
  if (!detail.empty()) words += ": " + std::string(detail);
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
