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
// schemes, never from https down to http). Empty bytes on any failure: another scheme, no
// connection, a certificate that does not verify, a time-out, a non-2xx status, a body beyond
// `maxBytes`. `caCertificates` (PEM) replaces the system's certificates when given.
Bytes HttpReadUrl(const std::string& url, const HttpReadLimits& limits = {},
                  const std::string& caCertificates = {});

// The options every whole-file GET shares (the reader here and the download object): the URL,
// http and https only (on redirects too, at most 10, and only https once the first request is
// https), peer and host verified, HTTP/1.1, no signals, no proxy from the environment, and the
// error buffer. `caCertificates` (PEM) replaces the system's certificates when given; the handle
// copies it.
void SetWholeFileGetOptions(CURL* handle, const std::string& url, char* errorBuffer,
                            const std::string& caCertificates = {});

// True for a URL whose scheme is https (any letter case).
bool IsHttpsUrl(const std::string& url);

// Hosts under the reserved name "invalid" never resolve (RFC 6761), so they are not looked up at
// all: the default build addresses use it and must send nothing to anyone, not even a DNS query.
bool IsReservedInvalidHost(std::string_view host);

// True for an absolute http or https URL that curl can parse and whose host may be looked up.
bool IsFetchableHttpUrl(const std::string& url);

}  // namespace quorvel
