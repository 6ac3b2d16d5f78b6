#pragma once
// The run time's HTTP reader: one GET of a whole resource over libcurl. It runs on the window's
// thread during start-up (the update manifest), so it is bounded in time: a dead site must not
// freeze the program for long.
#include <curl/curl.h>

#include <string>
#include <string_view>

#include "text/text.h"

namespace quorvel {

struct HttpReadLimits {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 15000;
  std::size_t maxBytes = 64u << 20;  // a manifest is a few bytes; anything this big is no answer
};

// The body of a 2xx answer to a GET of `url` (http or https, redirects followed within those two
// schemes). Empty bytes on any failure: another scheme, no connection, a time-out, a non-2xx
// status, a body beyond `maxBytes`.
Bytes HttpReadUrl(const std::string& url, const HttpReadLimits& limits = {});

// The options every whole-file GET shares (the reader here and the download object): the URL,
// http and https only (also on redirects, at most 10), HTTP/1.1, no signals, no proxy from the
// environment, and the error buffer.
void SetWholeFileGetOptions(CURL* handle, const std::string& url, char* errorBuffer);

// Hosts under the reserved name "invalid" never resolve (RFC 6761), so they are not looked up at
// all: the default build addresses use it and must send nothing to anyone, not even a DNS query.
bool IsReservedInvalidHost(std::string_view host);

// True for an absolute http or https URL that curl can parse and whose host may be looked up.
bool IsFetchableHttpUrl(const std::string& url);

}  // namespace quorvel
