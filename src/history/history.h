#pragma once
// The history of every submission attempt, in an SQLite database (WAL journal, one transaction
// per request): a run that is killed loses at most the requests in flight (and, over several
// connections, the replies held back until the link before them is answered, since attempts
// are recorded in the links' order), and two runs at once wait for each other's short writes
// instead of failing.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "history/engine_state.h"

struct sqlite3;

namespace quorvel::cli {

struct AttemptRecord {
  std::int64_t time = 0;         // seconds since 1970, UTC
  std::string site;              // ApiSite of the API address
  std::string link;              // UTF-8
  int httpStatus = 0;            // 0: no reply
  std::string outcome;           // OutcomeName
  std::string message;           // the API's message, or the failure
  std::string engine = "baidu";  // Target::Engine; databases from before engines were kept say so
  std::string reason;            // why it failed (failure_reason.h); empty before reasons were kept
  bool operator==(const AttemptRecord&) const = default;
};

class History {
 public:
  // Opens or creates the database, bringing one of an earlier version up to date; on failure
  // returns nullptr and says why in `error`.
  static std::unique_ptr<History> Open(const std::string& path, std::string& error,
                                       int busyTimeoutMs = 30000);
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // The links `engine` accepted for `site` at or after `since`.
  bool AcceptedSince(const std::string& engine, const std::string& site, std::int64_t since,
                     std::unordered_set<std::string>& links, std::string& error);

  // Each link's latest acceptance by `engine` for `site`, by link.
  bool LastAccepted(const std::string& engine, const std::string& site,
                    std::unordered_map<std::string, std::int64_t>& links, std::string& error);

  // What is remembered of `engine` for `site`; all zero when nothing is.
  bool ReadEngineState(const std::string& engine, const std::string& site, EngineState& state,
                       std::string& error);
  bool WriteEngineState(const std::string& engine, const std::string& site,
                        const EngineState& state, std::string& error);

  // All in one transaction.
  bool Record(std::span<const AttemptRecord> attempts, std::string& error);

  // Every attempt in the order made; `visit` returns false to stop.
  bool ForEach(const std::function<bool(const AttemptRecord&)>& visit, std::string& error);

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit History(sqlite3* db);
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace quorvel::cli
