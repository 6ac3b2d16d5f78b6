#include "regex/pattern_translation.h"

namespace quorvel {
namespace {

// Translation table, dialect -> PCRE2 (everything else is copied):
//   ^ $ (multiline)     (?<![^\n\r]) and (?![^\n\r]): a line ends at every single \n or \r, so
//                       on CRLF text ^ also matches between CR and LF, and $ before the CR.
//   \v                  the vertical tab; PCRE2's \v is a class of vertical spaces.
//   \uXXXX \xXX \cX     the character; a surrogate pair becomes one character. Written out here
//                       rather than with PCRE2_ALT_BSUX because PCRE2's other letter escapes
//                       (\h \R \Q \K \a \e \A \z ...) must be read as the plain letter anyway.
//   \N \NM              a back reference when at least that many groups were opened before it
//                       (the engine's documented rule), else an octal escape (\0 to \377), else
//                       the digit itself.
//   [...]               re-written item by item: \b is backspace, [ is literal (no [:alpha:]),
//                       a range next to \d \w \s keeps its '-' as a literal, and a ] right
//                       after [ or [^ is a literal, so []a] is "] or a" and [^]] "anything but
//                       ]" (the engine's generation the rules were written for reads them so;
//                       [] and [^] alone are unterminated classes there).
//   { not starting a well-formed quantifier is literal.
// Rejected, as the dialect rejects them: (?X for X other than : = ! (lookbehind (?<= (?<! is
// left to PCRE2), (*VERB), a quantifier on a quantifier (which PCRE2 would read as possessive),
// a trailing backslash, an unterminated class, a reversed range, a lone surrogate escape, an
// unbalanced parenthesis (so the result can be wrapped in a group safely).

constexpr char16_t kBackspace = 0x08;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsOctal(char16_t c) { return c >= u'0' && c <= u'7'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiAlnum(char16_t c) { return IsDigit(c) || IsAsciiLetter(c); }
bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsClassShorthand(char16_t c) {
  return c == u'd' || c == u'D' || c == u'w' || c == u'W' || c == u's' || c == u'S';
}

// One item of a character class: a character, or a shorthand (\d \w \s and their negations).
struct ClassAtom {
  bool shorthand = false;
  char32_t value = 0;  // the character, or the shorthand's letter
};

class Translator {
 public:
  Translator(std::u16string_view pattern, bool multiline) : p_(pattern), multiline_(multiline) {}

  std::optional<std::u16string> Run() {
    bool afterQuantifier = false;
    while (ok_ && i_ < p_.size()) {
      const char16_t c = p_[i_];
      std::size_t quantifierLength = 0;
      if (c == u'*' || c == u'+' || c == u'?') {
        quantifierLength = 1;
      } else if (c == u'{') {
        quantifierLength = BracedQuantifierLength();
      }
      if (quantifierLength > 0) {
        if (afterQuantifier) return std::nullopt;
        out_.append(p_.substr(i_, quantifierLength));
        i_ += quantifierLength;
        if (i_ < p_.size() && p_[i_] == u'?') {  // lazy
          out_ += u'?';
          ++i_;
        }
        afterQuantifier = true;
        continue;
      }
      afterQuantifier = false;
      ++i_;
      switch (c) {
        case u'\\':
          Escape();
          break;
        case u'[':
          CharacterClass();
          break;
        case u'(':
          Group();
          ++depth_;
          break;
        case u')':
          if (depth_ == 0) return std::nullopt;
          --depth_;
          out_ += c;
          break;
        case u'|':
        case u'.':
          out_ += c;
          break;
        case u'^':
          out_ += multiline_ ? u"(?<![^\\n\\r])" : u"^";
          break;
        case u'$':
          out_ += multiline_ ? u"(?![^\\n\\r])" : u"$";
          break;
        default:
          AppendLiteral(c);
          break;
      }
    }
    if (!ok_ || depth_ != 0) return std::nullopt;
    return std::move(out_);
  }

 private:
  // Length of a well-formed {n}, {n,} or {n,m} at i_, or 0 when the brace is a literal.
  std::size_t BracedQuantifierLength() const {
    std::size_t j = i_ + 1;
    const std::size_t firstDigits = j;
    while (j < p_.size() && IsDigit(p_[j])) ++j;
    if (j == firstDigits) return 0;
    if (j < p_.size() && p_[j] == u',') {
      ++j;
      while (j < p_.size() && IsDigit(p_[j])) ++j;
    }
    if (j < p_.size() && p_[j] == u'}') return j + 1 - i_;
    return 0;
  }

  // Characters are written so that PCRE2 reads them literally both inside and outside a class.
  void AppendLiteral(char32_t c) {
    if (c < 0x80 ? IsAsciiAlnum(static_cast<char16_t>(c)) : c <= 0xFFFF) {
      out_ += static_cast<char16_t>(c);
      return;
    }
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string digits;
    do {
      digits.insert(digits.begin(), kHex[c % 16]);
      c /= 16;
    } while (c != 0);
    out_ += u"\\x{";
    out_ += digits;
    out_ += u'}';
  }

  void Group() {
    if (i_ < p_.size() && p_[i_] == u'*') {
      ok_ = false;  // (*VERB) settings and verbs are not part of the dialect
      return;
    }
    if (i_ >= p_.size() || p_[i_] != u'?') {
      ++groupsOpened_;
      out_ += u'(';
      return;
    }
    const std::u16string_view rest = p_.substr(i_ + 1);
    std::size_t length = 0;
    if (rest.starts_with(u":") || rest.starts_with(u"=") || rest.starts_with(u"!")) {
      length = 2;
    } else if (rest.starts_with(u"<=") || rest.starts_with(u"<!")) {
      length = 3;
    } else {
      ok_ = false;
      return;
    }
    out_ += u'(';
    out_.append(p_.substr(i_, length));
    i_ += length;
  }

  // Octal escape whose first digit is at i_: up to three digits while the value stays below 256.
  char32_t Octal() {
    const std::size_t maxDigits = p_[i_] <= u'3' ? 3 : 2;
    char32_t value = 0;
    for (std::size_t n = 0; n < maxDigits && i_ < p_.size() && IsOctal(p_[i_]); ++n, ++i_) {
      value = value * 8 + static_cast<char32_t>(p_[i_] - u'0');
    }
    return value;
  }

  // Exactly `count` hex digits at i_, consumed; -1 (nothing consumed) otherwise.
  long Hex(std::size_t count) {
    if (p_.size() - i_ < count) return -1;
    long value = 0;
    for (std::size_t n = 0; n < count; ++n) {
      const int digit = HexValue(p_[i_ + n]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    i_ += count;
    return value;
  }

  // The character of an escape whose letter was just consumed (the letter is p_[i_ - 1]).
  char32_t CharacterEscape(bool inClass) {
    const char16_t letter = p_[i_ - 1];
    switch (letter) {
      case u'f':
        return 0x0C;
      case u'n':
        return 0x0A;
      case u'r':
        return 0x0D;
      case u't':
        return 0x09;
      case u'v':
        return 0x0B;
      case u'c':
        if (i_ < p_.size() &&
            (IsAsciiLetter(p_[i_]) || (inClass && (IsDigit(p_[i_]) || p_[i_] == u'_')))) {
          return static_cast<char32_t>(p_[i_++] % 32);
        }
        --i_;  // a backslash without a control letter stands for itself; 'c' is read next
        return u'\\';
      case u'x': {
        const long value = Hex(2);
        return value < 0 ? char32_t{u'x'} : static_cast<char32_t>(value);
      }
      case u'u': {
        const long value = Hex(4);
        if (value < 0) return u'u';
        const auto unit = static_cast<char32_t>(value);
        if (IsHighSurrogate(unit) && p_.substr(i_).starts_with(u"\\u")) {
          const std::size_t saved = i_;
          i_ += 2;
          const long low = Hex(4);
          if (low >= 0 && IsLowSurrogate(static_cast<char32_t>(low))) {
            return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
          }
          i_ = saved;
        }
        // A lone surrogate cannot be matched in UTF mode (nor occur in a CP936 subject).
        if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) ok_ = false;
        return unit;
      }
      default:
        return letter;  // identity escape, PCRE2's own letter escapes included
    }
  }

  void Escape() {
    if (i_ >= p_.size()) {
      ok_ = false;
      return;
    }
    const char16_t letter = p_[i_];
    if (IsClassShorthand(letter) || letter == u'b' || letter == u'B') {
      out_ += u'\\';
      out_ += letter;
      ++i_;
      return;
    }
    if (IsDigit(letter)) {
      DecimalEscape();
      return;
    }
    ++i_;
    AppendLiteral(CharacterEscape(false));
  }

  // \N or \NM: a back reference when enough groups were opened before it, else octal or a digit.
  void DecimalEscape() {
    const char16_t first = p_[i_];
    if (first != u'0') {
      const int one = first - u'0';
      if (i_ + 1 < p_.size() && IsDigit(p_[i_ + 1])) {
        const int two = one * 10 + (p_[i_ + 1] - u'0');
        if (two <= groupsOpened_) {
          BackReference(two, 2);
          return;
        }
      }
      if (one <= groupsOpened_) {
        BackReference(one, 1);
        return;
      }
    }
    if (IsOctal(first)) {
      AppendLiteral(Octal());
    } else {
      AppendLiteral(first);  // \8 and \9 without that many groups
      ++i_;
    }
  }

  void BackReference(int group, std::size_t digits) {
    out_ += u"\\g{";
    if (group >= 10) out_ += static_cast<char16_t>(u'0' + group / 10);
    out_ += static_cast<char16_t>(u'0' + group % 10);
    out_ += u'}';
    i_ += digits;
  }

  std::optional<ClassAtom> ReadClassAtom() {
    if (i_ >= p_.size()) return std::nullopt;
    const char16_t c = p_[i_++];
    if (c != u'\\') return ClassAtom{false, c};
    if (i_ >= p_.size()) return std::nullopt;
    const char16_t letter = p_[i_];
    if (IsClassShorthand(letter)) {
      ++i_;
      return ClassAtom{true, letter};
    }
    if (letter == u'b') {
      ++i_;
      return ClassAtom{false, kBackspace};
    }
    if (IsDigit(letter)) {
      if (IsOctal(letter)) return ClassAtom{false, Octal()};
      ++i_;
      return ClassAtom{false, letter};
    }
    ++i_;
    return ClassAtom{false, CharacterEscape(true)};
  }

  void AppendClassAtom(const ClassAtom& atom) {
    if (atom.shorthand) {
      out_ += u'\\';
      out_ += static_cast<char16_t>(atom.value);
    } else {
      AppendLiteral(atom.value);
    }
  }

  void CharacterClass() {
    const bool negated = i_ < p_.size() && p_[i_] == u'^';
    if (negated) ++i_;
    std::u16string saved = std::move(out_);
    out_.clear();
    for (bool firstItem = true;; firstItem = false) {
      if (i_ >= p_.size()) {
        ok_ = false;
        return;
      }
      if (p_[i_] == u']' && !firstItem) {
        ++i_;
        break;
      }
      const std::optional<ClassAtom> first = ReadClassAtom();
      if (!first) {
        ok_ = false;
        return;
      }
      if (i_ + 1 < p_.size() && p_[i_] == u'-' && p_[i_ + 1] != u']') {
        ++i_;
        const std::optional<ClassAtom> last = ReadClassAtom();
        if (!last) {
          ok_ = false;
          return;
        }
        AppendClassAtom(*first);
        if (first->shorthand || last->shorthand) {
          AppendLiteral(u'-');  // a range needs two characters; with a shorthand '-' is literal
        } else if (first->value > last->value) {
          ok_ = false;
          return;
        } else {
          out_ += u'-';
        }
        AppendClassAtom(*last);
      } else {
        AppendClassAtom(*first);
      }
    }
    std::u16string items = std::move(out_);
    out_ = std::move(saved);
    out_ += negated ? u"[^" : u"[";
    out_ += items;
    out_ += u']';
  }

  std::u16string_view p_;
  bool multiline_;
  std::size_t i_ = 0;
  bool ok_ = true;
  int groupsOpened_ = 0;
  int depth_ = 0;
  std::u16string out_;
};

}  // namespace

std::optional<std::u16string> TranslateScriptPattern(std::u16string_view pattern, bool multiline) {
  return Translator(pattern, multiline).Run();
}

std::optional<std::size_t> LiteralPrefixBeforeDotStar(std::u16string_view translated) {
  // The prefix is what AppendLiteral writes: letters, digits and other characters of the BMP as
  // they are, \x{...} for the rest.
  std::size_t i = 0;
  while (i < translated.size()) {
    if (IsAsciiAlnum(translated[i]) || translated[i] >= 0x80) {
      ++i;
    } else if (translated.substr(i).starts_with(u"\\x{")) {
      const std::size_t close = translated.find(u'}', i);
      if (close == std::u16string_view::npos) return std::nullopt;
      if (translated.substr(i, close + 1 - i) == u"\\x{a}") return std::nullopt;
      i = close + 1;
    } else {
      break;
    }
  }
  const std::size_t prefix = i;
  if (!translated.substr(i).starts_with(u".*") && !translated.substr(i).starts_with(u".+")) {
    return std::nullopt;
  }
  i += 2;
  if (i < translated.size() && translated[i] == u'?') ++i;
  // The rest: no `|` outside groups. The translator writes every class item and every escape so
  // that a backslash takes the next unit with it and the first `]` ends a class.
  int depth = 0;
  while (i < translated.size()) {
    const char16_t c = translated[i++];
    if (c == u'\\') {
      ++i;
    } else if (c == u'[') {
      while (i < translated.size() && translated[i] != u']') i += translated[i] == u'\\' ? 2u : 1u;
      ++i;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      --depth;
    } else if (c == u'|' && depth == 0) {
      return std::nullopt;
    }
  }
  return prefix;
}

}  // namespace quorvel
