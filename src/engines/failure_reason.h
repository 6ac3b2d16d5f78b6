#pragma once
// Why a link failed: an enum while the run decides, a code for scripts and the history ("dns",
// "connect", "timeout", "certificate", "tls", "reset", "redirected", "http", "too_large",
// "proxy", "indexed" for a page not sent because it is indexed, and the page check's "http_status",
// "redirect", "other_site", "robots", "noindex" and "canonical" for a page no engine can index) and
// words for people, naming the host, where it is written. Every user-facing text of these reasons
// is here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "messages/messages.h"
#include "net/net_fault.h"
#include "text/text.h"

namespace quorvel::cli {

enum class FailureReason : std::uint8_t {
  None,         // nothing failed, or the engine said why
  Dns,          // the host name was not found
  Connect,      // refused or unreachable, or nothing came back from the host
  Timeout,      // nothing moved for the time-out
  Certificate,  // the server's certificate is not trusted, expired or for another name
  Tls,          // another failure of the TLS handshake
  Reset,        // the connection dropped
  Redirected,   // a redirect that a submission does not follow
  Http,         // the engine answered a status it does not document, or a reply it does not
                // describe
  TooLarge,     // the reply was larger than kept
  Proxy,        // the proxy could not be reached or would not carry the request
  Indexed,      // not sent: the engine reports the page indexed, and it has not changed since
  // The page check's: not sent, since the engine could not index the page as it is.
  PageStatus,  // the page answers other than 200
  Redirect,    // the page redirects (elsewhere, or its address is sent in its place)
  OtherSite,   // the address's scheme or host form is not the one the engine was given
  Robots,      // robots.txt keeps the engine's crawler away
  NoIndex,     // the page or its headers say noindex
  Canonical,   // the page names another address as canonical
  // Not sent: the engine stopped after refusing the key, token or site it was given (a setting
  // to fix; the refused request's own links carry the engine's words).
  Key,
};

// A reason the page check gives (not sent: the engine cannot index the page as it is).
bool IsPageCheckReason(FailureReason reason);

// The page check's reasons, in the order the summary lists them.
inline constexpr FailureReason kPageCheckReasons[] = {
    FailureReason::PageStatus, FailureReason::Redirect, FailureReason::OtherSite,
    FailureReason::Robots,     FailureReason::NoIndex,  FailureReason::Canonical};

// The code in output and the history: "dns", "connect", ... ("" for None). The history keeps
// these strings, so they never change.
std::string_view FailureReasonCode(FailureReason reason);

// The reason a transport fault stands for (None for none).
FailureReason ReasonOf(NetFault fault);

struct ReasonDescription {
  FailureReason reason;
  MessageKey meaning;  // in history's help
  MessageKey words;    // with the host, and a redirect's target as a second value
  bool detailAfter;    // the transport's own words follow ": " when it has any
};

// Every reason a sent link may fail for, in the order history's help lists them (not None, nor
// Indexed: such a page is skipped, never sent).
inline constexpr ReasonDescription kFailureReasons[] = {
    {FailureReason::Dns, "host not found", "host not found: {}", true},
    {FailureReason::Connect, "refused or unreachable",
     "could not connect to {} (refused or unreachable)", true},
    {FailureReason::Timeout, "no answer in time", "{} did not answer in time", true},
    {FailureReason::Certificate, "not trusted, expired or for another name",
     "the certificate of {} is not trusted (unknown issuer, expired or another name)", true},
    {FailureReason::Tls, "another handshake failure", "the secure connection to {} failed", true},
    {FailureReason::Reset, "the connection dropped", "the connection to {} was dropped", true},
    {FailureReason::Redirected, "the engine redirected the submission away",
     "{} redirected the submission ({}); it was not followed, and no reply was believed", false},
    {FailureReason::Http, "a status or reply the engine does not document",
     "{} answered what the engine does not document", true},
    {FailureReason::TooLarge, "a reply over 1 MiB that could not be read",
     "the reply of {} was larger than 1 MiB and cut; what was kept is no reply", false},
    {FailureReason::Proxy, "the proxy did not carry the request",
     "the proxy did not carry the request to {}", true},
};

struct RequestVerdict;

// What the targets know of a request beyond its status: where it went and how it failed.
struct ReplyContext {
  NetReport report;
  std::string host;  // the engine's host (and port), for the words
};

// The reason in words, with the host: "host not found: api.example.com".
std::string ReasonWords(FailureReason reason, std::string_view host, std::string_view detail);

// The verdict on a request that got no reply to believe: every link failed with the transport's
// reason (retried later), refused when the engine redirected the submission away (the run
// stops: every request would be redirected alike), or not sent (reason timeout) when the run's
// stop cancelled it. `transportStatus` is WebRequest's text
// (CP936), used when the transport named no reason.
RequestVerdict NoReplyVerdict(const Text& transportStatus, const ReplyContext& context,
                              std::size_t links);

// The reason of a reply that could not be read: the body was cut at the size kept, the
// connection dropped in the middle of it, or the engine answered something it does not describe.
FailureReason UnreadableReason(const ReplyContext& context);
std::string UnreadableWords(const ReplyContext& context);

// The host and port of an http or https address, for the words; the address itself otherwise.
std::string HostOf(std::string_view url);

}  // namespace quorvel::cli
