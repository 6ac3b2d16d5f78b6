#pragma once
// A submission target: one search engine's API. The submitter drives it one request at a time and
// owns retries, quota and the history; a target only builds a request, sends it and reads the
// reply. Send and QueryQuota keep no state between calls, so several may run at once, each over
// a kept-alive connection of its own.
#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "engines/engine_description.h"
#include "engines/failure_reason.h"
#include "engines/link_outcome.h"
#include "engines/verdict.h"
#include "net/kept_connection.h"

namespace quorvel::cli {

struct SendResult {
  int httpStatus = 0;  // 0 when no reply arrived
  RequestVerdict verdict;
  std::optional<std::chrono::seconds> retryAfter;  // the wait the reply's Retry-After asks for
};

class Target {
 public:
  explicit Target(const EngineDescription& engine) : engine_(&engine) {}
  virtual ~Target() = default;
  // The engine's row in the engine table: its name, quota day, whether it tells its quota.
  const EngineDescription& Description() const { return *engine_; }
  // The engine's name in the history and the output ("baidu", "indexnow").
  std::string Engine() const { return std::string(engine_->name); }
  // The key under which the history keeps what this target accepted. Never holds a secret.
  virtual std::string Site() const = 0;
  // The one form of the site the engine takes links of ("https://www.a.com"); empty when it
  // takes any site's.
  virtual std::string SiteOrigin() const { return {}; }
  virtual std::size_t MaxLinksPerRequest() const = 0;
  // Links of different groups never share a request (IndexNow takes one host per request). The
  // submitter cuts its requests where the group changes; callers put each group's links together.
  virtual std::string RequestGroup(const Link& /*link*/) const { return {}; }
  // One request carrying `links` (at most MaxLinksPerRequest), no retry; over `connection` when
  // one is given, else over a connection of its own.
  virtual SendResult Send(std::span<const Link> links, KeptConnection* connection) const = 0;
  // Asks how much quota is left without spending any; `verdict.remain` holds it when known.
  virtual SendResult QueryQuota() const = 0;

 private:
  const EngineDescription* engine_;
};

}  // namespace quorvel::cli
