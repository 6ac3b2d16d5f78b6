#include "net/url.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <initializer_list>
#include <optional>
#include <string>

#include "net/curl_handles.h"
#include "text/extract.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

// Byte offset where the host begins: after a leading scheme in any letter case, else 0. A scheme
// further on (in a query, say) belongs to the path.
std::size_t HostStart(std::string_view url) {
  if (StartsWithText(url, kHttps, true)) return kHttps.size();
  if (StartsWithText(url, kHttp, true)) return kHttp.size();
  return 0;
}

// The decimal digits at the start of `text` as a number; 0 without digits, and 0 when they
// overflow an int, which is no port either.
int LeadingDigits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    if (value > (INT_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

// After "scheme://": a host (a name, an address, or an IPv6 address in brackets) and, when a ":"
// follows it, a port from 1 to 65535; user information before an "@" is not looked at.
bool IsHostAndPort(std::string_view rest) {
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    port = authority.substr(close + 1);
    if (!port.empty() && port.front() != ':') return false;
  } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon);
  }
  if (host.empty() || host.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  if (port.empty()) return true;
  port.remove_prefix(1);
  constexpr int kMaxPort = 65535;
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  const int number = LeadingDigits(port);
  return number >= 1 && number <= kMaxPort;
}

// The rest of `url` after one of `schemes` (any letter case); nothing when it names none of them.
std::optional<std::string_view> AfterScheme(std::string_view url,
                                            std::initializer_list<std::string_view> schemes) {
  for (const std::string_view scheme : schemes) {
    if (StartsWithText(url, scheme, true)) return url.substr(scheme.size());
  }
  return std::nullopt;
}

bool HasBlank(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

Text Shown(std::string_view url, bool markUserInfo) {
  // A "://" after the first "/", "?" or "#" belongs to the path or query, not to a scheme.
  const std::size_t scheme = url.find("://");
  const bool hasScheme = scheme != std::string_view::npos && scheme <= url.find_first_of("/?#");
  const std::size_t start = hasScheme ? scheme + 3 : 0;
  std::string_view authority = url.substr(start);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const std::size_t at = authority.rfind('@');
  Text shown(url.substr(0, start));
  if (at != std::string_view::npos && markUserInfo) shown += "***@";
  shown += at == std::string_view::npos ? authority : authority.substr(at + 1);
  std::string_view path = url.substr(start + authority.size());
  shown += path.substr(0, path.find_first_of("?#"));
  return shown;
}

}  // namespace

Text UrlHost(std::string_view url, bool keepPort) {
  Text s = AsciiLower(url);
  // The closing "/" makes the host end findable for a URL without a path.
  if (s.empty() || s.back() != '/') s.push_back('/');
  Text host;
  if (s.starts_with(kHttps)) {
    host = ExtractBetween(s, kHttps, "/");
  } else {
    if (!s.starts_with(kHttp)) s.insert(0, kHttp);
    host = ExtractBetween(s, kHttp, "/");
  }
  if (!keepPort) {
    const std::size_t colon = FindText(host, ":");
    if (colon != kNotFound) host.resize(colon);
  }
  return host;
}

int UrlPort(std::string_view url) {
  const Text host = UrlHost(url, true);
  const std::size_t colon = FindLastText(host, ":");
  if (colon != kNotFound) return LeadingDigits(std::string_view(host).substr(colon + 1));
  return StartsWithText(url, "https", true) ? 443 : 80;
}

Text UrlPath(std::string_view url) {
  const std::size_t slash = FindText(url, "/", HostStart(url));
  return slash == kNotFound ? Text("/") : Text(url.substr(slash));
}

bool IsHttpUrl(std::string_view url) {
  return StartsWithText(url, kHttp, true) || StartsWithText(url, kHttps, true);
}

bool IsProxyUrl(std::string_view url) {
  const std::optional<std::string_view> rest =
      AfterScheme(url, {"http://", "https://", "socks5://", "socks5h://"});
  return rest && !HasBlank(url) && IsHostAndPort(*rest);
}

bool IsEnvironmentProxy(std::string_view proxy) {
  if (HasBlank(proxy)) return false;
  if (proxy.find("://") == std::string_view::npos) return IsHostAndPort(proxy);
  const std::optional<std::string_view> rest = AfterScheme(
      proxy, {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"});
  return rest && IsHostAndPort(*rest);
}

bool IsWellFormedHttpUrl(std::string_view url) {
  const std::optional<std::string_view> rest = AfterScheme(url, {kHttp, kHttps});
  if (!rest || HasBlank(url) || !IsHostAndPort(*rest)) return false;
  const CurlUrl parsed(curl_url());
  return parsed != nullptr &&
         curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK;
}

Text ShownAddress(std::string_view url) { return Shown(url, false); }

Text ShownProxy(std::string_view url) { return Shown(url, true); }

std::string WithoutSecrets(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t mark = text.find("://"); mark != std::string_view::npos;
       mark = text.find("://", mark + 3)) {
    if (mark < copied) continue;
    std::size_t start = mark;
    while (start > copied &&
           (std::isalnum(static_cast<unsigned char>(text[start - 1])) != 0 ||
            text[start - 1] == '+' || text[start - 1] == '-' || text[start - 1] == '.')) {
      --start;
    }
    std::size_t end = mark + 3;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ' &&
           std::string_view("'\"<>`").find(text[end]) == std::string_view::npos) {
      ++end;
    }
    out.append(text.substr(copied, start - copied));
    out += ShownProxy(text.substr(start, end - start));
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace quorvel
