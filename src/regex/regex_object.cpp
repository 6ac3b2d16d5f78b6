#include "regex/regex_object.h"

#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "regex/pattern_translation.h"
#include "text/encoding.h"
#include "text/text_search.h"
#include "text/utf8.h"

// How the script engine's dialect maps onto PCRE2 (16-bit code units, so match offsets count
// UTF-16 units exactly like the engine's FirstIndex):
// - PCRE2_UTF without PCRE2_UCP: \d is [0-9], \w is [A-Za-z0-9_], \s is [ \f\n\r\t\v] (no U+3000,
//   no U+00A0) and \b follows \w, as the engine documents; ignoring case still folds non-ASCII
//   letters (full-width Ａ/ａ) through Unicode case data. PCRE2_NEVER_UCP keeps it that way.
// - Newline convention LF: `.` excludes only \n, so it matches \r.
// - Multiline ^ and $ are rewritten by the translator to match after/before every \n and every \r
//   (no PCRE2 newline convention does that: ANYCRLF treats CR LF as one newline).
// - Without multiline, ^ is the start of the subject and PCRE2_DOLLAR_ENDONLY makes $ the very
//   end (PCRE2's default would also match before a final \n).
// - PCRE2_MATCH_UNSET_BACKREF: a back reference to a group that took no part matches empty.
// - \uXXXX and the other escapes are translated (see pattern_translation.cpp), not left to
//   PCRE2_ALT_BSUX. Lookbehind is not in the dialect; PCRE2 accepts it and it is left alone.
// - Global iteration: after an empty match the next search starts one unit further, after any
//   other match at its end, so every iteration advances and the loop ends.
namespace quorvel {
namespace {

// Limits that stop catastrophic backtracking. The match limit bounds the work of one match
// attempt (JIT counts it per start position) to a fraction of a second; depth and heap bound the
// interpreter, which runs when JIT is unavailable or its stack is exhausted. Attempts that each
// stay under the limit can still add up to hours over a page of short lines, so a callout at the
// start of every attempt also ends the run once the time budget is spent.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKib = 256 * 1024;
constexpr PCRE2_SIZE kJitStackStart = PCRE2_SIZE{32} * 1024;
constexpr PCRE2_SIZE kJitStackMax = PCRE2_SIZE{8} * 1024 * 1024;
// The budget: far above what an ordinary rule takes on a 5 MB page (tens of milliseconds, see
// bench/regex_bench), growing with larger pages.
constexpr std::chrono::milliseconds kMinTimeBudget{10'000};
constexpr std::chrono::milliseconds kBudgetPerMib{2'000};

// Byte offsets are kept for every this many UTF-16 units of the subject; the rest is walked.
constexpr std::size_t kOffsetStride = 64;

struct CompileContextFree {
  void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct CodeFree {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackFree {
  void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};
using CompileContextPtr = std::unique_ptr<pcre2_compile_context, CompileContextFree>;
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using MatchContextPtr = std::unique_ptr<pcre2_match_context, MatchContextFree>;
using JitStackPtr = std::unique_ptr<pcre2_jit_stack, JitStackFree>;

PCRE2_SPTR Units(std::u16string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

// Milliseconds of a monotonic clock. The callout reads it at every match attempt (hundreds of
// thousands per page), so the coarse clock is used where there is one: a few nanoseconds a read
// instead of tens, with a resolution of a few milliseconds that a one-second budget does not feel.
std::int64_t MonotonicMs() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
#else
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
#endif
}

// Callout 1 stands in front of the pattern and runs at the start of every match attempt; callout
// 2, when the pattern is a literal prefix followed by a dot-star (LiteralPrefixBeforeDotStar),
// runs when an attempt has got past the prefix.
constexpr std::uint32_t kPastPrefixCallout = 2;

// What the callouts of one Run share.
struct CalloutState {
  std::int64_t deadline = 0;  // in MonotonicMs() terms
  std::stop_token stop;
  std::u16string_view subject;
  PCRE2_SIZE pastPrefix = PCRE2_UNSET;  // start of the attempt that last got past the prefix
  PCRE2_SIZE failedLineEnd = 0;         // starts before this are known to fail
};

// Ends the run once the time budget is spent or a stop is requested. With a prefix callout it also
// fails, without trying them, the starts on a line where an attempt that got past the prefix has
// failed: such a start could only try the rest at positions the failed attempt tried already. That
// keeps a loose rule such as <a.*?href="(.*?)" linear on a one-line page whose tail has many "<a"
// and no href=" (otherwise each of them searches to the end of the page).
int OnCallout(pcre2_callout_block* block, void* data) {
  auto* state = static_cast<CalloutState*>(data);
  if (block->callout_number == kPastPrefixCallout) {
    state->pastPrefix = block->start_match;
    return 0;
  }
  if (MonotonicMs() > state->deadline || state->stop.stop_requested()) return PCRE2_ERROR_CALLOUT;
  if (state->pastPrefix != PCRE2_UNSET && state->pastPrefix < block->start_match) {
    // A later attempt has begun, so the one that got past the prefix found no match.
    const std::size_t lineEnd = state->subject.find(u'\n', state->pastPrefix);
    state->failedLineEnd = lineEnd == std::u16string_view::npos ? state->subject.size() : lineEnd;
    state->pastPrefix = PCRE2_UNSET;
  }
  return block->start_match < state->failedLineEnd ? 1 : 0;
}

CodePtr Compile(std::u16string_view translated, bool ignoreCase, bool multiline) {
  // The callout goes in front of every alternative at once; the translator guarantees balanced
  // parentheses, so the group cannot be closed early by the rule itself.
  std::u16string pattern = u"(?C1)(?:";
  if (const std::optional<std::size_t> prefix = LiteralPrefixBeforeDotStar(translated)) {
    pattern.append(translated.substr(0, *prefix))
        .append(u"(?C2)")
        .append(translated.substr(*prefix));
  } else {
    pattern += translated;
  }
  pattern += u')';
  CompileContextPtr context(pcre2_compile_context_create(nullptr));
  if (context == nullptr) return nullptr;
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  std::uint32_t options = PCRE2_UTF | PCRE2_NEVER_UCP | PCRE2_MATCH_UNSET_BACKREF;
  if (!multiline) options |= PCRE2_DOLLAR_ENDONLY;
  if (ignoreCase) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  CodePtr code(
      pcre2_compile(Units(pattern), pattern.size(), options, &error, &errorOffset, context.get()));
  // Without JIT (unsupported platform, no executable memory) the interpreter still matches.
  if (code != nullptr) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  return code;
}

int ToInt(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

enum class Collected {
  kAll,      // the whole subject was searched
  kStopped,  // a limit or the time budget ended the search; the matches so far are kept
  kFailed,   // no memory for the match data
};

}  // namespace

std::chrono::milliseconds DefaultTimeBudget(std::size_t subjectBytes) {
  const std::size_t mib = (subjectBytes + (std::size_t{1} << 20) - 1) >> 20;
  return std::max(kMinTimeBudget, kBudgetPerMib * static_cast<std::int64_t>(mib));
}

struct RegexObject::State {
  Text pattern;  // as the caller gave it, after the quote marker was replaced
  bool ignoreCase = true;
  bool accepted = false;  // the pattern compiled and matching ran: a match list exists
  bool stopped = false;   // ... but matching ended before the end of the subject
  Text subject;
  std::u16string wideSubject;
  std::size_t groupCount = 0;
  // Per match, groupCount + 1 start/end pairs in UTF-16 units; PCRE2_UNSET for a group that took
  // no part.
  std::vector<PCRE2_SIZE> offsets;

  std::size_t Stride() const { return 2 * (groupCount + 1); }
  std::size_t MatchCount() const { return offsets.size() / Stride(); }

  // Offsets of group `group` (0: the whole match) of match `match`, both 1-based-checked by the
  // caller; nothing when the index is out of range.
  const PCRE2_SIZE* Span(int match, int group) const {
    if (match < 1 || static_cast<std::size_t>(match) > MatchCount()) return nullptr;
    if (group < 0 || static_cast<std::size_t>(group) > groupCount) return nullptr;
    return &offsets[(static_cast<std::size_t>(match) - 1) * Stride() +
                    2 * static_cast<std::size_t>(group)];
  }

  std::u16string_view WideText(const PCRE2_SIZE* span) const {
    if (span[0] == PCRE2_UNSET || span[1] < span[0]) return {};
    return std::u16string_view(wideSubject).substr(span[0], span[1] - span[0]);
  }

  Text Read(int match, int group, int* position) const {
    if (position != nullptr) *position = -2;
    const PCRE2_SIZE* span = Span(match, group);
    if (span == nullptr) return {};
    if (position != nullptr && span[0] != PCRE2_UNSET) *position = ToInt(ByteOffset(span[0]));
    return Utf16ToCp936(WideText(span));
  }

  // The byte offset in `subject` of UTF-16 unit `unit` of `wideSubject`: the CP936 length of
  // the text before it.
  std::size_t ByteOffset(std::size_t unit) const;

  Collected Collect(const pcre2_code* code, bool global, std::chrono::milliseconds budget,
                    std::stop_token stop);

 private:
  // Byte offsets of every kOffsetStride-th unit, made on the first position asked for. The
  // conversion gives one unit per CP936 character (a lead and trail byte pair, or any other
  // single byte), so walking the subject character by character finds a unit's bytes; when
  // the counts disagree (a converter that maps otherwise) the prefix is converted instead.
  mutable std::once_flag offsetsOnce_;
  mutable std::vector<std::size_t> offsetCheckpoints_;
  mutable bool unitPerCharacter_ = false;
};

std::size_t RegexObject::State::ByteOffset(std::size_t unit) const {
  std::call_once(offsetsOnce_, [this] {
    offsetCheckpoints_.reserve(wideSubject.size() / kOffsetStride + 1);
    std::size_t units = 0;
    for (std::size_t i = 0; i < subject.size(); i += CharLength(subject, i), ++units) {
      if (units % kOffsetStride == 0) offsetCheckpoints_.push_back(i);
    }
    unitPerCharacter_ = units == wideSubject.size();
  });
  if (!unitPerCharacter_) {
    return Utf16ToCp936(std::u16string_view(wideSubject).substr(0, unit)).size();
  }
  if (unit >= wideSubject.size()) return subject.size();
  std::size_t byte = offsetCheckpoints_[unit / kOffsetStride];
  for (std::size_t n = unit % kOffsetStride; n > 0; --n) byte += CharLength(subject, byte);
  return byte;
}

Collected RegexObject::State::Collect(const pcre2_code* code, bool global,
                                      std::chrono::milliseconds budget, std::stop_token stop) {
  MatchDataPtr data(pcre2_match_data_create_from_pattern(code, nullptr));
  MatchContextPtr context(pcre2_match_context_create(nullptr));
  JitStackPtr jitStack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
  if (data == nullptr || context == nullptr) return Collected::kFailed;
  pcre2_set_match_limit(context.get(), kMatchLimit);
  pcre2_set_depth_limit(context.get(), kDepthLimit);
  pcre2_set_heap_limit(context.get(), kHeapLimitKib);
  if (jitStack != nullptr) pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
  CalloutState callouts{
      .deadline = MonotonicMs() + budget.count(), .stop = std::move(stop), .subject = wideSubject};
  pcre2_set_callout(context.get(), OnCallout, &callouts);

  const PCRE2_SPTR units = Units(wideSubject);
  const PCRE2_SIZE length = wideSubject.size();
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  const std::size_t pairs = groupCount + 1;
  // A subject without surrogates is well-formed UTF-16 (a CP936 page always is) and is not
  // checked at all; else the first search validates the whole subject once. Later searches skip
  // the check, which would otherwise rescan the rest of the subject at every match.
  std::uint32_t options = HasSurrogates(wideSubject) ? 0 : PCRE2_NO_UTF_CHECK;
  PCRE2_SIZE start = 0;
  while (start <= length) {
    int rc = pcre2_match(code, units, length, start, options, data.get(), context.get());
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
      callouts.pastPrefix = PCRE2_UNSET;  // that attempt did not fail, it was cut off
      rc = pcre2_match(code, units, length, start, options | PCRE2_NO_JIT, data.get(),
                       context.get());
    }
    if (rc == PCRE2_ERROR_NOMATCH) break;
    // The time budget or a limit ran out (or memory did): what was found so far stands.
    if (rc <= 0) return Collected::kStopped;
    options |= PCRE2_NO_UTF_CHECK;
    callouts.pastPrefix = PCRE2_UNSET;  // the attempt that got past the prefix matched
    offsets.insert(offsets.end(), ovector, ovector + 2 * pairs);
    for (std::size_t g = static_cast<std::size_t>(rc); g < pairs; ++g) {
      offsets[offsets.size() - 2 * pairs + 2 * g] = PCRE2_UNSET;
      offsets[offsets.size() - 2 * pairs + 2 * g + 1] = PCRE2_UNSET;
    }
    if (!global) break;
    const PCRE2_SIZE matchStart = ovector[0];
    const PCRE2_SIZE matchEnd = ovector[1];
    start = matchEnd > matchStart ? matchEnd : matchStart + 1;
    // Never resume inside a surrogate pair (a CP936 subject holds none, but stay safe).
    if (start > 0 && start < length && (units[start] & 0xFC00) == 0xDC00 &&
        (units[start - 1] & 0xFC00) == 0xD800) {
      ++start;
    }
  }
  return Collected::kAll;
}

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;
RegexObject::RegexObject(const RegexObject& other) = default;
RegexObject& RegexObject::operator=(const RegexObject& other) = default;
RegexObject::RegexObject(RegexObject&&) noexcept = default;
RegexObject& RegexObject::operator=(RegexObject&&) noexcept = default;

bool RegexObject::Run(std::string_view pattern, std::string_view subject,
                      const RunOptions& options) {
  static const Text kQuoteMarker = Gbk("#引号");
  auto state = std::make_shared<State>();
  state->pattern = options.quoteEscape ? ReplaceAll(pattern, kQuoteMarker, "\"") : Text(pattern);
  state->ignoreCase = !options.caseSensitive;
  state->subject = Text(subject);
  state_ = state;  // the previous results are dropped whatever happens below
  // An empty rule collects nothing (it would otherwise match the empty text at every position
  // and list one empty link per character of the page).
  if (state->pattern.empty()) return false;

  const std::optional<std::u16string> translated =
      TranslateScriptPattern(Cp936ToUtf16(state->pattern), options.multiline);
  if (!translated) return false;
  const CodePtr code = Compile(*translated, state->ignoreCase, options.multiline);
  if (code == nullptr) return false;
  std::uint32_t captures = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
  state->groupCount = captures;
  state->wideSubject = Cp936ToUtf16(state->subject);
  const std::chrono::milliseconds budget = options.timeBudget > std::chrono::milliseconds::zero()
                                               ? options.timeBudget
                                               : DefaultTimeBudget(state->subject.size());
  const Collected collected = state->Collect(code.get(), options.global, budget, options.stop);
  if (collected == Collected::kFailed) {
    state->offsets.clear();
    state->offsets.shrink_to_fit();
    return false;
  }
  state->stopped = collected == Collected::kStopped;
  state->accepted = true;
  return true;
}

bool RegexObject::Stopped() const { return state_ != nullptr && state_->stopped; }

Text RegexObject::GetPattern() const { return state_ != nullptr ? state_->pattern : Text(); }

Text RegexObject::Replace(std::string_view replacement) const {
  if (state_ == nullptr || !state_->accepted) return {};
  const State& s = *state_;
  const std::u16string_view subject = s.wideSubject;
  const std::u16string model = Cp936ToUtf16(replacement);
  std::u16string out;
  out.reserve(subject.size());
  PCRE2_SIZE copied = 0;
  const std::size_t count = s.MatchCount();
  for (std::size_t m = 1; m <= count; ++m) {
    const PCRE2_SIZE* whole = s.Span(static_cast<int>(m), 0);
    out.append(subject.substr(copied, whole[0] - copied));
    // $$ $& $` $' and $n / $nn as the engine reads them: the two-digit group when it exists,
    // else the one-digit group followed by the digit, else the text as written.
    for (std::size_t i = 0; i < model.size(); ++i) {
      const char16_t c = model[i];
      if (c != u'$' || i + 1 >= model.size()) {
        out += c;
        continue;
      }
      const char16_t next = model[i + 1];
      if (next == u'$') {
        out += u'$';
        ++i;
      } else if (next == u'&') {
        out.append(s.WideText(whole));
        ++i;
      } else if (next == u'`') {
        out.append(subject.substr(0, whole[0]));
        ++i;
      } else if (next == u'\'') {
        out.append(subject.substr(whole[1]));
        ++i;
      } else if (next >= u'0' && next <= u'9') {
        std::size_t group = static_cast<std::size_t>(next - u'0');
        std::size_t digits = 1;
        if (i + 2 < model.size() && model[i + 2] >= u'0' && model[i + 2] <= u'9') {
          const std::size_t two = group * 10 + static_cast<std::size_t>(model[i + 2] - u'0');
          if (two >= 1 && two <= s.groupCount) {
            group = two;
            digits = 2;
          }
        }
        if (group >= 1 && group <= s.groupCount) {
          out.append(s.WideText(s.Span(static_cast<int>(m), static_cast<int>(group))));
          i += digits;
        } else {
          out += c;
        }
      } else {
        out += c;
      }
    }
    copied = whole[1];
  }
  out.append(subject.substr(copied));
  return Utf16ToCp936(out);
}

int RegexObject::MatchCount() const { return state_ != nullptr ? ToInt(state_->MatchCount()) : 0; }

Text RegexObject::MatchText(int matchIndex, int* position) const {
  if (state_ == nullptr) {
    if (position != nullptr) *position = -2;
    return {};
  }
  return state_->Read(matchIndex, 0, position);
}

Text RegexObject::SubMatchText(int matchIndex, int subMatchIndex, int* position) const {
  if (state_ == nullptr || subMatchIndex < 1) {
    if (position != nullptr) *position = -2;
    return {};
  }
  return state_->Read(matchIndex, subMatchIndex, position);
}

int RegexObject::SubMatchCount() const {
  // The group count of the first match: with no match there is nothing to count.
  if (state_ == nullptr || state_->MatchCount() == 0) return 0;
  return ToInt(state_->groupCount);
}

}  // namespace quorvel
