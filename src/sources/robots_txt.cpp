#include "sources/robots_txt.h"

#include <algorithm>

namespace quorvel::cli {
namespace {

// RFC 9309 asks crawlers to read at least 500 KiB; what follows is not read.
constexpr std::size_t kReadLimit = std::size_t{500} * 1024;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return Lower(c) >= 'a' && Lower(c) <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// The product token a user-agent line names: "Googlebot/2.1" names "googlebot".
std::string ProductToken(std::string_view value) {
  std::string token;
  for (const char c : value) {
    if (!IsLetter(c) && c != '_' && c != '-') break;
    token += Lower(c);
  }
  return token;
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (Lower(c) >= 'a' && Lower(c) <= 'f') return Lower(c) - 'a' + 10;
  return -1;
}

bool IsUnreserved(unsigned char c) {
  return IsLetter(static_cast<char>(c)) || IsDigit(static_cast<char>(c)) || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Octets a URI never carries as they are: all but printable US-ASCII, and the printable ones
// RFC 3986 leaves out. A client sends them escaped, so a rule's raw "ä" or "{" means the escape.
bool NeedsEscape(unsigned char c) {
  return c <= 0x20 || c >= 0x7F ||
         std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

void AppendEscape(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// One spelling for the octets of a path and of a rule alike: an escaped unreserved character is
// the character itself, other escapes keep their escape with upper-case hex ("%2F" is not "/":
// it is no separator), and octets a URI cannot hold raw are escaped, a lone '%' among them.
std::string Normalized(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      const auto decoded =
          static_cast<unsigned char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      if (IsUnreserved(decoded)) {
        out += static_cast<char>(decoded);
      } else {
        AppendEscape(out, decoded);
      }
      i += 2;
    } else if (c == '%' || NeedsEscape(c)) {
      AppendEscape(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Each run of octets between '*'s is placed as far left as it fits after the one before: the
// leftmost place leaves the most room for the rest, so one pass decides, in at most path × pattern
// steps whatever the number of '*'s.
bool Matches(std::string_view pattern, bool anchored, std::string_view path) {
  std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return anchored ? path == pattern : path.starts_with(pattern);
  if (!path.starts_with(pattern.substr(0, star))) return false;
  std::size_t at = star;
  pattern.remove_prefix(star + 1);
  while ((star = pattern.find('*')) != std::string_view::npos) {
    const std::size_t found = path.find(pattern.substr(0, star), at);
    if (found == std::string_view::npos) return false;
    at = found + star;
    pattern.remove_prefix(star + 1);
  }
  if (!anchored) return path.find(pattern, at) != std::string_view::npos;
  return path.size() - at >= pattern.size() && path.ends_with(pattern);
}

}  // namespace

RobotsTxt RobotsTxt::Parse(std::string_view body) {
  if (body.size() > kReadLimit) {
    const bool lineEndsThere = IsLineEnd(body[kReadLimit]);
    body = body.substr(0, kReadLimit);
    // The line the limit cuts through is left out whole: its first part could be a broader rule.
    if (!lineEndsThere) {
      const std::size_t lastEnd = body.find_last_of("\r\n");
      body = body.substr(0, lastEnd == std::string_view::npos ? 0 : lastEnd);
    }
  }
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);

  RobotsTxt robots;
  // While user-agent lines follow one another (blank, comment and unknown lines between them
  // included), they name the crawlers of one group; a rule closes the list.
  bool namingAgents = false;
  while (!body.empty()) {
    const std::size_t end = std::min(body.find_first_of("\r\n"), body.size());
    std::string_view line = body.substr(0, end);
    body.remove_prefix(std::min(end + 1, body.size()));

    line = line.substr(0, line.find('#'));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, colon));
    std::string_view value = Trimmed(line.substr(colon + 1));

    if (EqualsIgnoringCase(key, "user-agent")) {
      if (!namingAgents) robots.groups_.emplace_back();
      namingAgents = true;
      Group& group = robots.groups_.back();
      std::string token = ProductToken(value);
      if (!token.empty()) {
        group.tokens.push_back(std::move(token));
      } else if (value.starts_with('*')) {
        group.anyCrawler = true;
      }
      continue;
    }
    const bool allow = EqualsIgnoringCase(key, "allow");
    if (!allow && !EqualsIgnoringCase(key, "disallow")) continue;
    // A rule before any user-agent line belongs to no crawler.
    if (robots.groups_.empty()) continue;
    namingAgents = false;
    // An empty value still closes the list of agents, but forbids (or allows) nothing.
    if (value.empty()) continue;
    Rule rule{.allow = allow};
    if (value.ends_with('$')) {
      rule.anchored = true;
      value.remove_suffix(1);
    }
    rule.pattern = Normalized(value);
    rule.octets = rule.pattern.size() + (rule.anchored ? 1 : 0);
    robots.groups_.back().rules.push_back(std::move(rule));
  }
  return robots;
}

RobotsTxt RobotsTxt::AllowAll() { return RobotsTxt(); }

RobotsTxt RobotsTxt::DisallowAll() {
  RobotsTxt robots;
  robots.groups_.push_back(
      Group{.anyCrawler = true, .rules = {Rule{.allow = false, .pattern = "/", .octets = 1}}});
  return robots;
}

bool RobotsTxt::Allows(std::string_view userAgent, std::string_view pathAndQuery) const {
  std::string path = Normalized(pathAndQuery);
  if (!path.starts_with('/')) path.insert(0, 1, '/');
  if (path == "/robots.txt") return true;

  const auto names = [userAgent](const Group& group) {
    return std::ranges::any_of(group.tokens, [userAgent](const std::string& t) {
      return EqualsIgnoringCase(t, userAgent);
    });
  };
  // The groups that name the crawler, all of them as one; else those for any crawler.
  const bool named = std::ranges::any_of(groups_, names);
  bool allowed = true;
  std::size_t mostOctets = 0;  // every rule has at least one
  for (const Group& group : groups_) {
    if (named ? !names(group) : !group.anyCrawler) continue;
    for (const Rule& rule : group.rules) {
      if (rule.octets < mostOctets || (rule.octets == mostOctets && !rule.allow)) continue;
      if (!Matches(rule.pattern, rule.anchored, path)) continue;
      mostOctets = rule.octets;
      allowed = rule.allow;
    }
  }
  return allowed;
}

}  // namespace quorvel::cli
