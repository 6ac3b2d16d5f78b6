/*
 * Turns transport failures into words and verdicts for the user. ReasonWords maps a short reason
 * code, a host and a detail to one sentence, and NoReplyVerdict uses it to judge every link of a
 * request that got no reply. UnreadableReason and UnreadableWords pick the code and the words for
 * a reply that could not be read, checked in the same order so the two agree. HostOf gives the
 * host part of an address for these messages.
 */
#include "cli/failure_reason.h"

#include "cli/api_reply.h"
#include "text/encoding.h"

namespace quorvel::cli {

// Each known code gets its own sentence naming the host, and any other code gets a generic one. A
// non-empty detail is added after a colon. "redirected" puts the detail in parentheses and
// "too_large" drops it; both return before that step.
std::string ReasonWords(std::string_view reason, std::string_view host, std::string_view detail) {
  const std::string h(host);
  std::string words;
  if (reason == "dns") {
    words = "host not found: " + h;
  } else if (reason == "connect") {
    words = "could not connect to " + h + " (refused or unreachable)";
  } else if (reason == "timeout") {
    words = h + " did not answer in time";
  } else if (reason == "certificate") {
    words = "the certificate of " + h + " is not trusted (unknown issuer, expired or another name)";
  } else if (reason == "tls") {
    words = "the secure connection to " + h + " failed";
  } else if (reason == "reset") {
    words = "the connection to " + h + " was dropped";
  } else if (reason == "redirected") {
    words = h + " redirected the submission (" + std::string(detail) +
            "); it was not followed, and no reply was believed";
    return words;
  } else if (reason == "too_large") {
    words = "the reply of " + h + " was larger than 1 MiB and cut; what was kept is no reply";
    return words;
  } else if (reason == "proxy") {
    words = "the proxy did not carry the request to " + h;
  } else if (reason == kReasonHttp) {
    words = h + " answered what the engine does not document";
  } else {
    words = "the request to " + h + " failed";
  }
  if (!detail.empty()) words += ": " + std::string(detail);
  return words;
}

// All `links` verdicts are the same. A redirect is Refused with retry false and stopRun true; any
// other fault, such as "dns", is Failed with retry true and stopRun false.
RequestVerdict NoReplyVerdict(const Text& transportStatus, const ReplyContext& context,
                              std::size_t links) {
  RequestVerdict verdict;
  const NetReport& report = context.report;
  const bool redirected = report.fault == NetFault::kRedirected;
  std::string reason(NetFaultCode(report.fault));
  // With no fault code, the transport's own CP936 status text is converted and shown. Otherwise
  // ReasonWords builds the message.
  std::string message = reason.empty() ? Cp936ToUtf8(transportStatus)
                                       : ReasonWords(reason, context.host, report.detail);
  // The message is chosen before this default, so an unknown fault still shows the transport's
  // text while the recorded reason reads "connect".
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

// A body cut at the limit counts as "too_large" even when a fault was also reported. kReasonHttp
// is used only when neither applies.
std::string UnreadableReason(const ReplyContext& context) {
  if (context.report.bodyCut) return "too_large";
  if (context.report.fault != NetFault::kNone)
    return std::string(NetFaultCode(context.report.fault));
  return std::string(kReasonHttp);
}

std::string UnreadableWords(const ReplyContext& context) {
  // The "too_large" words ignore the detail, so none is passed.
  if (context.report.bodyCut) return ReasonWords("too_large", context.host, "");
  if (context.report.fault != NetFault::kNone) {
    return ReasonWords(NetFaultCode(context.report.fault), context.host, context.report.detail);
  }
  return context.host.empty() ? "unreadable reply" : "unreadable reply from " + context.host;
}

std::string HostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  std::string_view rest = url.substr(scheme + 3);
  // When there is no '/', '?' or '#', find gives npos and the whole rest is kept.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // rfind takes the last '@', so an '@' inside the user information cannot leave part of it in
  // front of the host.
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);  // user information is no part of what is shown
  }
  return std::string(rest);
}

}  // namespace quorvel::cli
