#pragma once
// The one POST to the link-submission API, shared by the window's run and quorvel-push: the body
// goes out exactly as given, with the extra header lines and WebRequest's default headers (a POST
// gets the default form Content-Type unless the lines hold one). By default it is a search
// engine's submission as quorvel-push sends it: redirects that would lose the links or leave the
// address are not followed, at most kKeptReplyBytes of the reply are kept, the proxy is the run's
// (or the environment's), and the reply says why it failed. The window asks for its own rules.
// quorvel-push's Google and Bing targets send every call this way, their token and quota
// requests included.
#include <cstddef>
#include <stop_token>

#include "net/net_fault.h"
#include "net/web_request.h"
#include "text/text.h"

namespace quorvel {

class KeptConnection;

struct SubmitRequestOptions {
  Text api;                // the submission address, token included
  Text body;               // one link, or several joined by LF
  Text extraHeaders;       // CR LF separated
  int timeoutSeconds = 0;  // WebRequest's: < 1 means its default
  std::stop_token stop;    // cancels the request in flight
  // A connection kept alive across the calls of a run; none: a connection of the call's own.
  KeptConnection* connection = nullptr;
  Text caFile;               // WebRequest's: certificates trusted besides the system's
  Text proxy;                // a proxy URL for quorvel-push; empty: the environment's
  bool windowRules = false;  // the window's request: its redirects, no proxy, the full reply
  HttpMethod method = HttpMethod::Post;  // Bing's quota is asked with a GET
};

// The most of a reply a submission keeps; the engines' documented replies are far smaller.
inline constexpr std::size_t kKeptReplyBytes = std::size_t{1} << 20;

struct SubmitReply {
  Text status;         // "200 OK", or one of WebRequest's numbered failure messages
  Bytes body;          // the reply body exactly as received; empty when none arrived
  int httpStatus = 0;  // the status code; 0 when no response arrived
  Text headers;        // the response's raw header block; empty when none arrived
  NetReport report;    // why no reply arrived; whether the body was cut
};

SubmitReply SubmitRequest(const SubmitRequestOptions& options);

}  // namespace quorvel
