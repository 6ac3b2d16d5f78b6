#pragma once
// Why a link failed: an enum while the run decides, a code for scripts and the history ("dns",
// "connect", "timeout", "certificate", "tls", "reset", "redirected", "http", "too_large",
// "proxy") and words for people, naming the host, where it is written. Every user-facing text of
// these reasons is here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
};

// The code in output and the history: "dns", "connect", ... ("" for None). The history keeps
// these strings, so they never change.
std::string_view FailureReasonCode(FailureReason reason);

// The reason a transport fault stands for (None for none).
FailureReason ReasonOf(NetFault fault);

struct RequestVerdict;

// What the targets know of a request beyond its status: where it went and how it failed.
struct ReplyContext {
  NetReport report;
  std::string host;  // the engine's host (and port), for the words
};

// The reason in words, with the host: "host not found: api.example.com".
std::string ReasonWords(FailureReason reason, std::string_view host, std::string_view detail);

// The verdict on a request that got no reply to believe: every link failed with the transport's
// reason (retried later), or refused when the engine redirected the submission away (the run
// stops: every request would be redirected alike). `transportStatus` is WebRequest's text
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
