#include "net/url.h"

#include <climits>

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
  for (const std::string_view scheme : {"http://", "https://", "socks5://", "socks5h://"}) {
    if (StartsWithText(url, scheme, true)) {
      const std::string_view rest = url.substr(scheme.size());
      return !rest.empty() && rest.front() != '/' && rest.front() != ':' &&
             rest.find_first_of(" \t\r\n") == std::string_view::npos;
    }
  }
  return false;
}

Text ShownAddress(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  std::string_view authority = url.substr(start);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const std::size_t at = authority.rfind('@');
  Text shown(url.substr(0, start));
  shown += at == std::string_view::npos ? authority : authority.substr(at + 1);
  std::string_view path = url.substr(start + authority.size());
  shown += path.substr(0, path.find_first_of("?#"));
  return shown;
}

}  // namespace quorvel
