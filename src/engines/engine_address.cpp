#include "engines/engine_address.h"

#include <algorithm>
#include <optional>

#include "net/url.h"
#include "text/encoding.h"
#include "text/text_search.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

// The value of query parameter `name` in `query` ("a=1&b=2"), or nothing.
std::optional<std::string> Parameter(std::string_view query, std::string_view name) {
  // Walks the query pair by pair, and the first match wins. A name must fill the whole key up to
  // '=', so "sites=x" is no "site" and a bare "site" with no '=' never matches, while "site="
  // gives an empty value. For "a=1&site=x", "a=1" fails, the prefix "a=1&" is removed, and "x"
  // comes back.
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    // With no '&' left, the pair just read was the last one.
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What a host, port and path are made of. Anything else ("&", ";", "=", "%", a space) may be a
// mistyped query with the token in it.
bool IsPlain(char c) {
  return IsAlnum(c) || std::string_view("-._~/:[]@").find(c) != std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A site or appid value kept in the key: a plain address or number, percent-encoded or not,
// never one that hides further parameters.
bool IsPlainValue(std::string_view value) {
  if (value.empty()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '%') {
      // An escape needs two more characters: for "ab%4" at i = 2, i + 2 is 4 >= 4, so a cut-off
      // escape is refused.
      if (i + 2 >= value.size()) return false;
      const int high = HexValue(value[i + 1]);
      const int low = HexValue(value[i + 2]);
      if (high < 0 || low < 0) return false;
      // The decoded byte is checked like a literal one, so "%26", an encoded '&', is refused just
      // as '&' is.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // '@', '[' and ']' pass IsPlain for hosts but are refused in a value, so a value carries
    // neither user information nor a bracketed host.
    if (c == '@' || c == '[' || c == ']' || !IsPlain(c)) return false;
  }
  return true;
}

}  // namespace

std::string ApiSite(const Text& api) {
  std::string_view rest = api;
  // Without "://" the whole address is read as host and path.
  const std::size_t scheme = rest.find("://");
  if (scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  // The fragment is dropped before the query is looked for, so a '?' inside a fragment is never
  // taken as the query.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  std::string_view place = rest.substr(0, question);
  // Only an '@' before the first '/' ends user information; an '@' later in the path is left
  // alone.
  if (const std::size_t at = place.rfind('@', place.find('/')); at != std::string_view::npos) {
    place.remove_prefix(at + 1);  // user information is no part of the key
  }
  // An address that does not read cleanly keeps its plain start and no query at all.
  const auto odd = std::find_if_not(place.begin(), place.end(), IsPlain);
  const bool clean = odd == place.end();
  std::string site(place.substr(0, static_cast<std::size_t>(odd - place.begin())));
  // The host without its port: the key names the site at the API, not a way to reach it.
  const std::size_t slash = site.find('/');
  std::string host = AsciiLower(site.substr(0, slash));
  // A colon counts as a port only when no ']' follows it, so "[::1]" keeps its colons while
  // "A.com:8080" becomes "a.com". The path keeps its case.
  if (const std::size_t colon = host.rfind(':');
      colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    host.resize(colon);
  }
  site = host + (slash == std::string::npos ? "" : site.substr(slash));
  if (!clean || question == std::string_view::npos) return site;
  const std::string_view query = rest.substr(question + 1);
  // "site" is looked for before "appid", and the first name found decides: a refused site value
  // gives the bare site without trying appid.
  for (const std::string_view name : {"site", "appid"}) {
    if (const auto value = Parameter(query, name)) {
      return IsPlainValue(*value) ? site + "?" + std::string(name) + "=" + *value : site;
    }
  }
  return site;
}

std::optional<std::string> AddressParameter(std::string_view address, std::string_view name) {
  // The fragment is cut first, as ApiSite does, so its '?' and parameters are never read.
  address = address.substr(0, address.find('#'));
  const std::size_t question = address.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  return Parameter(address.substr(question + 1), name);
}

std::string LinkHost(std::string_view link) {
  if (!IsHttpUrl(link)) return {};
  const std::size_t start = link.find("://") + 3;
  std::string_view authority = link.substr(start);
  // A backslash also ends the authority, along with '/', '?' and '#'.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  // A bracketed host keeps its brackets; without a closing ']' the host is cut to nothing.
  if (host.starts_with('[')) {
    host = host.substr(0, host.find(']') == std::string_view::npos ? 0 : host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  // A blank or a quote anywhere in the host gives the empty result.
  if (host.find_first_of(" \t\r\n\"") != std::string_view::npos) return {};
  return Utf8AsciiLower(host);
}

std::string LinkOrigin(std::string_view link) {
  const std::string host = LinkHost(link);
  if (host.empty()) return {};
  const std::string scheme =
      AsciiLower(link.substr(0, 8)).starts_with("https://") ? "https://" : "http://";
  std::string_view rest = link.substr(scheme.size());
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);
  }
  std::string port;
  if (const std::size_t colon = rest.rfind(':');
      colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos) {
    port = std::string(rest.substr(colon));
  }
  return scheme + host + port;
}

std::string SiteParameterOrigin(const Text& api) {
  const std::size_t question = api.find('?');
  if (question == Text::npos) return {};
  const std::string_view query = std::string_view(api).substr(question + 1);
  const std::optional<std::string> value = Parameter(query.substr(0, query.find('#')), "site");
  if (!value || !IsPlainValue(*value)) return {};
  std::string site;
  // The escapes can be decoded without further checks, since IsPlainValue has already required two
  // hex digits after each '%'.
  for (std::size_t i = 0; i < value->size(); ++i) {
    if ((*value)[i] == '%') {
      site += static_cast<char>(HexValue((*value)[i + 1]) * 16 + HexValue((*value)[i + 2]));
      i += 2;
    } else {
      site += (*value)[i];
    }
  }
  return LinkOrigin(IsHttpUrl(site) ? site : "http://" + site);
}

}  // namespace quorvel::cli
