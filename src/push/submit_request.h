#pragma once
// The one POST to the link-submission API, shared by the window's run and quorvel-push: the body
// goes out exactly as given, with the extra header lines and WebRequest's default headers (a POST
// gets the default form Content-Type unless the lines hold one).
#include <stop_token>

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
  Text caFile;  // WebRequest's: certificates trusted besides the system's
};

struct SubmitReply {
  Text status;         // "200 OK", or one of WebRequest's numbered failure messages
  Bytes body;          // the reply body exactly as received; empty when none arrived
  int httpStatus = 0;  // the status code; 0 when no response arrived
  Text headers;        // the response's raw header block; empty when none arrived
};

SubmitReply SubmitRequest(const SubmitRequestOptions& options);

// The status code of a raw response header block ("HTTP/1.1 200 OK\r\n..."); 0 for an empty or
// malformed block.
int HttpStatusCode(const Text& responseHeaders);

}  // namespace quorvel
