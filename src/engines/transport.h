#pragma once
// How an engine's requests travel: the same for every engine of a run.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "engines/failure_reason.h"
#include "job/submit_request.h"
#include "text/text.h"

namespace quorvel::cli {

struct Transport {
  int timeoutSeconds = 0;             // < 1: WebRequest's default
  Text caFile;                        // certificates trusted besides the system's
  Text proxy;                         // a proxy URL; empty: the environment's
  std::function<std::int64_t()> now;  // Retry-After dates, token times; empty: the system clock
  std::stop_token stop;               // cuts off every request on its way (the run's stop)
};

// One request to an engine.
struct EngineRequest {
  Text url;
  Text body;
  Text headers;  // CR LF separated
  HttpMethod method = HttpMethod::Post;
  KeptConnection* connection = nullptr;  // none: a connection of the request's own
};

// With a submission's rules (SubmitRequest): the run's proxy, no redirect away from the engine,
// a bounded reply.
SubmitReply SendEngineRequest(const Transport& transport, const EngineRequest& request);

// What the verdict on `reply` needs beyond its status: how it failed, and the host it went to.
ReplyContext ContextOf(const SubmitReply& reply, const Text& url);

// The wait the reply's Retry-After asks for, read against the transport's clock.
std::optional<std::chrono::seconds> RetryAfterOf(const SubmitReply& reply,
                                                 const Transport& transport);

}  // namespace quorvel::cli
