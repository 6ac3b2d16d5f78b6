#pragma once
// What the status command tells. For people: a line per link and engine on standard output (the
// state in words, Google's coverage state, the last crawl) and a summary per engine. For programs
// (--json): one object per link and engine, with every field the engine told, and a summary
// object per engine.
#include <array>
#include <cstddef>
#include <ostream>
#include <string>

#include "engines/inspector.h"

namespace quorvel::cli {

inline constexpr std::size_t kIndexStateCount = 5;

class StatusReporter {
 public:
  StatusReporter(std::ostream& out, std::ostream& err, bool json);

  // An engine's part begins: counts start again.
  void Begin(const std::string& engine);
  void Answer(const std::string& link, const IndexAnswer& answer);
  // Links left without an answer (the day's budget, --max, a stop), with why.
  void NotInspected(const std::string& link, const std::string& why);
  // Engines of the run that tell no page's state, said once.
  void NoState(const std::string& engines);
  void Error(const std::string& message);
  void Finish(const std::string& stopReason, int exitCode);

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool json_;
  std::string engine_;
  std::array<std::size_t, kIndexStateCount> counts_{};
  std::size_t notInspected_ = 0;
};

// The state in the user's language: "indexed", "not indexed", …
std::string IndexStateWords(IndexState state);

}  // namespace quorvel::cli
