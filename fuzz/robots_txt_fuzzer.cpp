// robots.txt over any bytes, with the crawlers and paths it names and the input's own: reading it
// twice decides the same; "/robots.txt" is always allowed; a file with no user-agent line forbids
// nothing; a crawler no line names is treated as "*"; CR, LF or CRLF line ends and a rule before
// the first group change nothing; a "User-agent: *" / "Disallow: /" group added at the end only
// forbids more, and everything to "*" when the file had no rules; a path spelt with escapes decides
// as the path itself; a rule matches the path it spells, and allow wins the tie with its twin;
// AllowAll allows everything, DisallowAll nothing but robots.txt itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_texts.h"
#include "sources/robots_txt.h"

using namespace quorvel::cli;

namespace {

// Inputs this long could meet the read limit, past which the properties do not all hold.
constexpr std::size_t kMaxBody = 100000;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsTokenChar(char c) { return (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '_' || c == '-'; }
bool IsUnreserved(char c) {
  return IsTokenChar(c) || (c >= '0' && c <= '9') || c == '.' || c == '~';
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    std::size_t n = 0;
    while (n < part.size() && Lower(text[i + n]) == Lower(part[n])) ++n;
    if (n == part.size()) return true;
  }
  return false;
}

std::string Replaced(std::string_view text, char from, std::string_view to) {
  std::string out;
  for (const char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

// What follows the first colon of each line, blanks and comment cut off: the file's own values.
std::vector<std::string_view> Values(std::string_view body, std::size_t most) {
  std::vector<std::string_view> values;
  while (!body.empty() && values.size() < most) {
    const std::size_t end = std::min(body.find_first_of("\r\n"), body.size());
    std::string_view line = body.substr(0, end);
    body.remove_prefix(std::min(end + 1, body.size()));
    line = line.substr(0, line.find('#'));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    values.push_back(value);
  }
  return values;
}

std::vector<std::string> Agents(std::string_view body, std::string_view agent) {
  std::vector<std::string> agents = {"*", std::string(agent), "Googlebot"};
  for (const std::string_view value : Values(body, 6)) {
    std::size_t n = 0;
    while (n < value.size() && IsTokenChar(value[n])) ++n;
    if (n > 0) agents.emplace_back(value.substr(0, n));
  }
  return agents;
}

std::vector<std::string> Paths(std::string_view body, std::string_view path) {
  std::vector<std::string> paths = {std::string(path), "", "/", "/robots.txt"};
  for (const std::string_view value : Values(body, 12)) {
    std::string literal = Replaced(value, '*', "");
    if (literal.ends_with('$')) literal.pop_back();
    paths.push_back(literal);
    paths.push_back(literal + "/x");
  }
  return paths;
}

std::vector<bool> Decisions(const RobotsTxt& robots, const std::vector<std::string>& agents,
                            const std::vector<std::string>& paths) {
  std::vector<bool> decisions;
  for (const std::string& agent : agents) {
    for (const std::string& path : paths) decisions.push_back(robots.Allows(agent, path));
  }
  return decisions;
}

// `path` (without '%') with its unreserved octets and those a URI cannot hold raw escaped, in
// upper- or lower-case hex: the same octets on the wire.
std::string Escaped(std::string_view path, std::uint8_t flags) {
  constexpr char kUpper[] = "0123456789ABCDEF";
  constexpr char kLower[] = "0123456789abcdef";
  const char* hex = (flags & 1) != 0 ? kLower : kUpper;
  std::string out;
  std::size_t i = 0;
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    const bool raw =
        u > 0x20 && u < 0x7F && std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
    // Only some of them, chosen by the flag's bits, so mixed spellings are tried too.
    if ((IsUnreserved(c) || !raw) && ((flags >> (1 + i++ % 7)) & 1) != 0) {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

void CheckLiteralRule(std::string_view path, const RobotsTxt& disallowAll) {
  if (!path.starts_with('/') || path.ends_with('$') ||
      path.find_first_of(" \t\r\n#*") != std::string_view::npos)
    return;
  const std::string rule(path);
  const bool exempt = disallowAll.Allows("*", path);
  FUZZ_CHECK(RobotsTxt::Parse("User-agent: *\nDisallow: " + rule + "\n").Allows("*", path) ==
             exempt);
  FUZZ_CHECK(RobotsTxt::Parse("User-agent: *\nDisallow: " + rule + "\nAllow: " + rule + "\n")
                 .Allows("*", path));
  if (rule.find('%') == std::string::npos) {
    const RobotsTxt anchored = RobotsTxt::Parse("User-agent: x\nDisallow: " + rule + "$\n");
    FUZZ_CHECK(anchored.Allows("x", path) == exempt);
    FUZZ_CHECK(anchored.Allows("x", rule + "x"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorvel::fuzz::FuzzTexts in(data, size, 1, 3);
  const std::string_view agent = in.Text(0);
  const std::string_view path = in.Text(1);
  const std::string_view body = in.Text(2);
  const std::uint8_t flags = in.Flag(0);

  const RobotsTxt robots = RobotsTxt::Parse(body);
  const std::vector<std::string> agents = Agents(body, agent);
  const std::vector<std::string> paths = Paths(body, path);
  const std::vector<bool> decisions = Decisions(robots, agents, paths);
  FUZZ_CHECK(Decisions(RobotsTxt::Parse(body), agents, paths) == decisions);

  const RobotsTxt allowAll = RobotsTxt::AllowAll();
  const RobotsTxt disallowAll = RobotsTxt::DisallowAll();
  const bool noGroups = !ContainsIgnoringCase(body, "user-agent");
  for (const std::string& a : agents) {
    FUZZ_CHECK(robots.Allows(a, "/robots.txt"));
    // A crawler no user-agent line can name: its token is nowhere in the file, or it is none.
    bool unnamed = a.empty() || !ContainsIgnoringCase(body, a);
    for (const char c : a) unnamed = unnamed || !IsTokenChar(c);
    for (const std::string& p : paths) {
      const bool allowed = robots.Allows(a, p);
      if (noGroups) FUZZ_CHECK(allowed);
      if (unnamed) FUZZ_CHECK(allowed == robots.Allows("*", p));
      FUZZ_CHECK(allowAll.Allows(a, p));
      // DisallowAll lets through robots.txt alone, and every file does.
      if (disallowAll.Allows(a, p)) {
        FUZZ_CHECK(allowed);
        FUZZ_CHECK(p.find('%') != std::string::npos || p == "/robots.txt" || p == "robots.txt");
      }
    }
  }
  if (body.size() > kMaxBody) return 0;

  FUZZ_CHECK(Decisions(RobotsTxt::Parse(Replaced(body, '\n', "\r\n")), agents, paths) == decisions);
  FUZZ_CHECK(Decisions(RobotsTxt::Parse(Replaced(body, '\n', "\r")), agents, paths) == decisions);
  if (!body.starts_with("\xEF\xBB\xBF")) {
    FUZZ_CHECK(Decisions(RobotsTxt::Parse("Disallow: /\nAllow: /a\n" + std::string(body)), agents,
                         paths) == decisions);
  }

  const RobotsTxt closed = RobotsTxt::Parse(std::string(body) + "\nUser-agent: *\nDisallow: /\n");
  const bool noRules = !ContainsIgnoringCase(body, "allow");
  for (const std::string& a : agents) {
    for (const std::string& p : paths) {
      if (closed.Allows(a, p)) FUZZ_CHECK(robots.Allows(a, p));
    }
  }
  if (noRules) {
    for (const std::string& p : paths) {
      FUZZ_CHECK(closed.Allows("*", p) == disallowAll.Allows("*", p));
    }
  }

  for (const std::string& p : paths) {
    if (p.find('%') == std::string::npos) {
      const std::string escaped = Escaped(p, flags);
      for (const std::string& a : agents)
        FUZZ_CHECK(robots.Allows(a, escaped) == robots.Allows(a, p));
    }
    CheckLiteralRule(p, disallowAll);
  }
  return 0;
}
