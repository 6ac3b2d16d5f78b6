/*
 * Parses an http or https address into scheme, host, port and object name, and turns an object
 * name back into a request target and a full URL. CrackRequestUrl gives the parts; RequestTarget
 * percent-encodes the object name after converting it from CP936 to UTF-8; AbsoluteUrl joins host,
 * port and target again, writing the port only when it is not the scheme's own.
 */
#include "net/web_request_url.h"

#include <algorithm>

#include "text/encoding.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr int kMaxPort = 65535;

// No digits give 0, which the caller maps to the scheme's port; the range is checked after each
// digit, so long digit strings stop before the int can overflow.
bool ParsePort(std::string_view digits, int& port) {
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > kMaxPort) return false;
  }
  port = value;
  return true;
}

}  // namespace

std::optional<RequestUrl> CrackRequestUrl(std::string_view url) {
  // Everything from the first NUL on is ignored.
  url = url.substr(0, url.find('\0'));
  RequestUrl out;
  std::string_view rest;
  if (StartsWithText(url, "http://", true)) {
    rest = url.substr(7);
  } else if (StartsWithText(url, "https://", true)) {
    rest = url.substr(8);
    out.secure = true;
  } else {
    return std::nullopt;
  }

  const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view pathAndExtra = rest.substr(authorityEnd);
  // User information is not used; the host starts after it.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // The port follows the last ":" that is not inside an IPv6 literal's brackets.
  std::string_view host = authority;
  std::string_view portText;
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  // "[::1]:8080" gives host "[::1]" and port 8080; for "[::1]" the last colon lies before the
  // bracket, so the whole authority is the host.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    portText = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  out.host = Text(host);
  out.port = 0;
  if (!ParsePort(portText, out.port)) return std::nullopt;
  // ":0" ends up like no port at all: 443 for https, 80 for http.
  if (out.port == 0) out.port = out.secure ? kHttpsPort : kHttpPort;

  const std::size_t extraStart = std::min(pathAndExtra.find_first_of("?#"), pathAndExtra.size());
  if (extraStart == 0) {
    out.objectName = "/";
  } else {
    out.objectName = Text(pathAndExtra);
  }
  return out;
}

Text RequestTarget(std::string_view objectName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = Cp936ToUtf8(objectName);
  Text out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes, space, DEL and every non-ASCII byte are encoded: byte 0xE4 becomes "%E4"; '%'
    // itself is kept, so text already encoded passes unchanged.
    if (byte <= 0x20 || byte >= 0x7F) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Text AbsoluteUrl(const RequestUrl& url, std::string_view target) {
  Text out = url.secure ? "https://" : "http://";
  out += url.host;
  if (url.port != (url.secure ? kHttpsPort : kHttpPort)) out += ":" + std::to_string(url.port);
  out += target;
  return out;
}

}  // namespace quorvel
