#pragma once
// The parts of a request URL the page client works with, cracked the way the Windows HTTP
// service cracks them: only http and https, the port from the URL or the scheme, and an object
// name that keeps the query and the fragment as given.
#include <optional>
#include <string_view>

#include "text/text.h"

namespace quorvel {

struct RequestUrl {
  bool secure = false;  // https
  Text host;            // as written, brackets of an IPv6 literal included
  int port = 0;
  Text objectName;  // path + query + fragment; "/" when the path is empty (the query is dropped)
};

// Empty for an empty URL, another scheme, a missing host or an unusable port.
std::optional<RequestUrl> CrackRequestUrl(std::string_view url);

// The object name as it goes into the request line: CP936 characters become percent-escaped
// UTF-8, and spaces and control bytes are escaped, so the line stays one valid line.
Text RequestTarget(std::string_view objectName);

// "http://host[:port]" (the port only when it is not the scheme's own) followed by `target`.
Text AbsoluteUrl(const RequestUrl& url, std::string_view target);

}  // namespace quorvel
