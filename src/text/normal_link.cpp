#include "text/normal_link.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "text/idna.h"
#include "text/utf8.h"

namespace quorvel {
namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = AsciiLower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The scheme's part with its "//", lower-cased; empty when it is neither http nor https.
std::string_view SchemeOf(std::string_view link) {
  for (const std::string_view scheme :
       {std::string_view("http://"), std::string_view("https://")}) {
    if (link.size() >= scheme.size() && AsciiLowered(link.substr(0, scheme.size())) == scheme) {
      return scheme;
    }
  }
  return {};
}

// Every %XX decoded; nothing when a "%" is not followed by two hex digits.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Whether an ASCII host (lower-case) is made only of what host names hold: letters, digits,
// hyphens, underscores (some sites' subdomains) and dots, with at least one that is no dot.
bool IsHostName(std::string_view host) {
  bool named = false;
  for (const char c : host) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum && c != '-' && c != '_' && c != '.') return false;
    named = named || c != '.';
  }
  return named;
}

bool HasPunycodeLabel(std::string_view lowered) {
  for (std::size_t start = 0; start <= lowered.size();) {
    if (lowered.substr(start, 4) == "xn--") return true;
    const std::size_t dot = lowered.find('.', start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

// A dotted IPv4 address ending an IPv6 one: four decimal numbers up to 255.
bool IsIpv4Tail(std::string_view text) {
  int parts = 0;
  for (std::size_t at = 0; at <= text.size(); ++parts) {
    const std::size_t dot = std::min(text.find('.', at), text.size());
    const std::string_view part = text.substr(at, dot - at);
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(std::string(part)) > 255) {
      return false;
    }
    at = dot + 1;
  }
  return parts == 4;
}

// An IPv6 address as RFC 3986 writes one between brackets (no zone, no IPvFuture): groups of one
// to four hex digits, at most one "::", an IPv4 address in place of the last two groups.
bool IsIpv6Address(std::string_view text) {
  const std::size_t gap = text.find("::");
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) {
    return false;
  }
  int groups = 0;
  const auto countGroups = [&groups](std::string_view part, bool last) {
    if (part.empty()) return true;
    for (std::size_t at = 0; at <= part.size();) {
      const std::size_t colon = std::min(part.find(':', at), part.size());
      const std::string_view group = part.substr(at, colon - at);
      if (last && colon == part.size() && group.find('.') != std::string_view::npos) {
        if (!IsIpv4Tail(group)) return false;
        groups += 2;
      } else {
        if (group.empty() || group.size() > 4 ||
            !std::all_of(group.begin(), group.end(), [](char c) { return HexValue(c) >= 0; })) {
          return false;
        }
        ++groups;
      }
      at = colon + 1;
    }
    return true;
  };
  if (gap == std::string_view::npos) return countGroups(text, true) && groups == 8;
  return countGroups(text.substr(0, gap), false) && countGroups(text.substr(gap + 2), true) &&
         groups <= 7;
}

std::optional<std::string> NormalHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    std::string out = AsciiLowered(host);
    return IsIpv6Address(std::string_view(out).substr(1, out.size() - 2)) ? std::optional(out)
                                                                          : std::nullopt;
  }
  std::optional<std::string> decoded = PercentDecoded(host);
  if (!decoded || decoded->empty() || !IsUtf8(*decoded)) return std::nullopt;
  std::string ascii = AsciiLowered(*decoded);
  if (!IsAscii(ascii) || HasPunycodeLabel(ascii)) {
    // Punycode labels go through UTS #46 too, which refuses those that do not decode to a name
    // it would have made itself.
    std::optional<std::string> mapped = IdnaToAscii(*decoded);
    if (!mapped) return std::nullopt;
    ascii = AsciiLowered(*mapped);
  }
  if (!IsHostName(ascii)) return std::nullopt;
  return ascii;
}

bool IsPort(std::string_view port) {
  if (port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int value = 0;
  for (const char c : port) value = value * 10 + (c - '0');
  return value <= 65535;
}

}  // namespace

std::optional<std::string> NormalLink(std::string_view link) {
  const std::string_view scheme = SchemeOf(link);
  if (scheme.empty() || !IsUtf8(link)) return std::nullopt;
  const std::string_view rest = link.substr(scheme.size());
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    hasPort = true;
  }
  if (hasPort && !IsPort(port)) return std::nullopt;
  const std::optional<std::string> normalHost = NormalHost(host);
  if (!normalHost) return std::nullopt;

  std::string out(scheme);
  out += *normalHost;
  if (hasPort) {
    out += ':';
    out += port;
  }
  for (const char ch : rest.substr(authority.size())) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || c <= 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace quorvel
