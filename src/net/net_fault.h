#pragma once
// Why a request brought back no usable reply, in words a user can act on: the name did not
// resolve, nothing listened, the certificate was not trusted, the connection dropped ...
#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace quorvel {

enum class NetFault : std::uint8_t {
  None,
  Dns,          // the host name was not found
  Connect,      // refused or unreachable
  Timeout,      // nothing moved for the time-out
  Certificate,  // the server's certificate is not trusted, expired or for another name
  Tls,          // another failure of the TLS handshake
  Reset,        // the connection dropped
  Redirected,   // a redirect that a submission does not follow
  TooLarge,     // the reply was larger than the client keeps
  Proxy,        // the proxy could not be reached or would not carry the request
  Cancelled,    // the caller stopped the call before it ended
};

// What a request that went wrong tells besides its status text.
struct NetReport {
  NetFault fault = NetFault::None;
  std::string detail;    // libcurl's own words, or the address a redirect pointed to
  bool bodyCut = false;  // the reply was longer than kept: its body is the first part only
};

// The fault a transfer that ended with `code` stands for. `viaProxy`: a proxy was named for it,
// so failing to connect is the proxy's failure.
NetFault NetFaultOf(CURLcode code, bool viaProxy);

}  // namespace quorvel
