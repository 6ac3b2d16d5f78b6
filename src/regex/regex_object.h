#pragma once
// One regular expression run over one subject, in the dialect of the script engine the collection
// rules were written for (JavaScript of its time), on PCRE2 with 16-bit code units. Indexes are
// 1-based; every failure reads as 0, false or empty text.
#include <chrono>
#include <memory>
#include <stop_token>
#include <string_view>

#include "text/text.h"

namespace quorvel {

struct RunOptions {
  bool caseSensitive = false;
  bool multiline = true;
  bool global = true;
  bool quoteEscape = false;  // "#引号" in the pattern stands for a double quote
  // Time matching may take before it is stopped; zero: DefaultTimeBudget() of the subject.
  std::chrono::milliseconds timeBudget{0};
  // A stop request ends matching at the next attempt, as the budget does (Stopped() is true):
  // a worker that is asked to stop does not wait for a slow rule.
  std::stop_token stop;
};

// The time budget of a run over `subjectBytes` bytes: 2 s for every MB begun and never less than
// 10 s, so an ordinary rule on a whole page finishes while a rule that backtracks without end
// still stops.
std::chrono::milliseconds DefaultTimeBudget(std::size_t subjectBytes);

class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject& other);
  RegexObject& operator=(const RegexObject& other);
  RegexObject(RegexObject&&) noexcept;
  RegexObject& operator=(RegexObject&&) noexcept;

  // Compiles `pattern` and collects the matches over `subject`. False when the pattern is
  // rejected; a valid pattern without matches gives true. Matching that runs out of its time
  // budget, or into the work limit of one attempt, stops there: Run still gives true, the
  // matches found before the stop are kept and Stopped() says that the list may be short.
  bool Run(std::string_view pattern, std::string_view subject, const RunOptions& options = {});

  // True when the last Run was stopped before it had searched the whole subject (catastrophic
  // backtracking, a very slow rule or a stop request); false after a complete or a rejected Run
  // and before any.
  bool Stopped() const;

  Text GetPattern() const;
  Text Replace(std::string_view replacement) const;
  int MatchCount() const;
  // `position`, when given, receives the 0-based byte offset in the subject where the match
  // (the group) starts, double-byte characters before it counted as two bytes; -2 when there
  // is no such match or the group took no part in it.
  Text MatchText(int matchIndex, int* position = nullptr) const;
  Text SubMatchText(int matchIndex, int subMatchIndex, int* position = nullptr) const;
  int SubMatchCount() const;

 private:
  struct State;
  std::shared_ptr<const State> state_;  // copies share the compiled pattern and matches
};

}  // namespace quorvel
