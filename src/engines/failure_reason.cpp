/*
 * Turns failures into what a run reports. FailureReasonCode gives the fixed string the history
 * keeps, ReasonOf maps transport faults onto reasons, and ReasonWords looks a reason up in
 * kFailureReasons for the words people read. NoReplyVerdict, UnreadableReason and UnreadableWords
 * build on these for requests that got no reply or an unreadable one, and HostOf trims an address
 * to the part those words name.
 */
#include "engines/failure_reason.h"

#include "engines/verdict.h"
#include "messages/messages.h"
#include "text/encoding.h"

namespace quorvel::cli {

std::string_view FailureReasonCode(FailureReason reason) {
  switch (reason) {
    case FailureReason::None:
      // None has the empty code, so a link without a reason writes none.
      return "";
    case FailureReason::Dns:
      return "dns";
    case FailureReason::Connect:
      return "connect";
    case FailureReason::Timeout:
      return "timeout";
    case FailureReason::Certificate:
      return "certificate";
    case FailureReason::Tls:
      return "tls";
    case FailureReason::Reset:
      return "reset";
    case FailureReason::Redirected:
      return "redirected";
    case FailureReason::Http:
      return "http";
    case FailureReason::TooLarge:
      return "too_large";
    case FailureReason::Proxy:
      return "proxy";
    case FailureReason::Indexed:
      return "indexed";
    case FailureReason::PageStatus:
      return "http_status";
    case FailureReason::Redirect:
      return "redirect";
    case FailureReason::OtherSite:
      return "other_site";
    case FailureReason::Robots:
      return "robots";
    case FailureReason::NoIndex:
      return "noindex";
    case FailureReason::Canonical:
      return "canonical";
    case FailureReason::Key:
      return "key";
  }
  return "";
}

bool IsPageCheckReason(FailureReason reason) {
  // Relies on the enum's order: the six page-check reasons are declared in one run from PageStatus
  // to Canonical, so declaring another between them, or reordering them, changes this test.
  return reason >= FailureReason::PageStatus && reason <= FailureReason::Canonical;
}

FailureReason ReasonOf(NetFault fault) {
  switch (fault) {
    case NetFault::None:
      return FailureReason::None;
    case NetFault::Dns:
      return FailureReason::Dns;
    case NetFault::Connect:
      return FailureReason::Connect;
    case NetFault::Timeout:
      return FailureReason::Timeout;
    case NetFault::Certificate:
      return FailureReason::Certificate;
    case NetFault::Tls:
      return FailureReason::Tls;
    case NetFault::Reset:
      return FailureReason::Reset;
    case NetFault::Redirected:
      return FailureReason::Redirected;
    case NetFault::TooLarge:
      return FailureReason::TooLarge;
    case NetFault::Proxy:
      return FailureReason::Proxy;
    case NetFault::Cancelled:
      // The run's stop cut the request off once its grace was over: it took too long.
      return FailureReason::Timeout;
  }
  return FailureReason::None;
}

std::string ReasonWords(FailureReason reason, std::string_view host, std::string_view detail) {
  const std::string h(host);
  const std::string d(detail);
  // Both values are passed to every row; Redirected's words have two "{}", so its detail fills the
  // second one instead of following ": ", since detailAfter is false.
  for (const ReasonDescription& r : kFailureReasons) {
    if (r.reason != reason) continue;
    std::string words = Tr(r.words, h, d);
    if (r.detailAfter && !detail.empty()) words += ": " + d;
    return words;
  }
  // Reasons without a row (None, Indexed, the page-check reasons and Key) get these general words.
  std::string words = Tr("the request to {} failed", h);
  if (!detail.empty()) words += ": " + d;
  return words;
}

RequestVerdict NoReplyVerdict(const Text& transportStatus, const ReplyContext& context,
                              std::size_t links) {
  RequestVerdict verdict;
  const NetReport& report = context.report;
  FailureReason reason = ReasonOf(report.fault);
  // When the transport named no reason, WebRequest's status text, converted from CP936, is the
  // message.
  std::string message = reason == FailureReason::None
                            ? Cp936ToUtf8(transportStatus)
                            : ReasonWords(reason, context.host, report.detail);
  // No reason known: nothing came back from the host.
  if (reason == FailureReason::None) reason = FailureReason::Connect;
  // A redirect refuses every link and stops the run without a retry; a cancelled request leaves
  // its links not sent, with reason Timeout and no retry; any other fault fails them and asks for
  // a retry. With fault Dns and links = 3, three Failed verdicts with reason Dns come back and
  // retry is true.
  const bool redirected = reason == FailureReason::Redirected;
  // Cut off by the run's stop: whether the engine got it is unknown, and nothing is retried.
  verdict.stopped = report.fault == NetFault::Cancelled;
  // Each link copies the message before it is moved into verdict.message below; swapping the two
  // steps would give the links an empty message.
  verdict.links.assign(links, LinkVerdict{.outcome = redirected        ? Outcome::Refused
                                                     : verdict.stopped ? Outcome::NotSent
                                                                       : Outcome::Failed,
                                          .message = message,
                                          .reason = reason});
  verdict.message = std::move(message);
  verdict.retry = !redirected && !verdict.stopped;
  verdict.stopRun = redirected;
  return verdict;
}

FailureReason UnreadableReason(const ReplyContext& context) {
  // A cut body is checked first, so it reports TooLarge even when a fault is also set.
  if (context.report.bodyCut) return FailureReason::TooLarge;
  if (context.report.fault != NetFault::None) return ReasonOf(context.report.fault);
  return FailureReason::Http;
}

std::string UnreadableWords(const ReplyContext& context) {
  if (context.report.bodyCut) return ReasonWords(FailureReason::TooLarge, context.host, "");
  if (context.report.fault != NetFault::None) {
    return ReasonWords(ReasonOf(context.report.fault), context.host, context.report.detail);
  }
  // With no cut and no fault, a reply came but could not be read.
  return context.host.empty() ? Tr("unreadable reply")
                              : Tr("unreadable reply from {}", context.host);
}

std::string HostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  // Without a scheme the address is returned whole.
  if (scheme == std::string_view::npos) return std::string(url);
  std::string_view rest = url.substr(scheme + 3);
  // Unlike LinkHost, the port stays and the case is not changed.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);  // user information is no part of what is shown
  }
  return std::string(rest);
}

}  // namespace quorvel::cli
