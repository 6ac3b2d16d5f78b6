#pragma once
// One regular expression run over one subject, in the dialect of the script engine the collection
// rules were written for (JavaScript of its time), on PCRE2 with 16-bit code units. Indexes are
// 1-based; every failure reads as 0, false or empty text.
#include <memory>
#include <string_view>

#include "text/text.h"

namespace quorvel {

struct RunOptions {
  bool caseSensitive = false;
  bool multiline = true;
  bool global = true;
  bool quoteEscape = false;  // "#引号" in the pattern stands for a double quote
};

class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject& other);
  RegexObject& operator=(const RegexObject& other);
  RegexObject(RegexObject&&) noexcept;
  RegexObject& operator=(RegexObject&&) noexcept;

  // Compiles `pattern` and collects the matches over `subject`. False when the pattern is
  // rejected (or matching gives up); a valid pattern without matches gives true.
  bool Run(std::string_view pattern, std::string_view subject, RunOptions options = {});

  Text GetPattern() const;
  Text Replace(std::string_view replacement) const;
  int MatchCount() const;
  // `position`, when given, receives the 0-based byte offset in the subject, or -2.
  Text MatchText(int matchIndex, int* position = nullptr) const;
  Text SubMatchText(int matchIndex, int subMatchIndex, int* position = nullptr) const;
  int SubMatchCount() const;

 private:
  struct State;
  std::shared_ptr<const State> state_;  // copies share the compiled pattern and matches
};

}  // namespace quorvel
