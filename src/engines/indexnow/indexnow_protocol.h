#pragma once
// IndexNow's protocol without the network: keys, the host a link goes under, request bodies and
// replies. The reply's status code says it all: 200 and 202 (the key is yet to be checked)
// accept every link of the request; 400 bad request, 403 key not valid, 422 links that do not
// match the host or the key; 429 too many requests. An error body may carry a JSON "message".
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engines/failure_reason.h"
#include "engines/verdict.h"

namespace quorvel::cli {

inline constexpr std::size_t kIndexNowMaxLinks = 10000;

// IndexNow's rule for a key: 8 to 128 characters of a-z, A-Z, 0-9 and "-".
bool IsIndexNowKey(std::string_view key);

// The JSON body of one request: the links' UTF-8 forms under one host; "keyLocation" only when
// one is given.
std::string IndexNowBody(const std::string& host, const std::string& key,
                         const std::string& keyLocation, std::span<const Link> links);

// Where the key file of the site `link` is when no location is given: "https://HOST/KEY.txt",
// with the port an https link names, if any. Empty when the link has no http or https host.
std::string IndexNowKeyFileUrl(std::string_view link, std::string_view key);

// What a fetched key file says against `key`: empty when it answered 2xx with the key as its first
// line (blanks at its end aside); otherwise what was found instead, in words: the status, or the
// first line cut short with every byte outside printable ASCII shown as "?".
std::string KeyFileProblem(int httpStatus, std::string_view body, std::string_view key);

// `transportStatus` is WebRequest's status text (CP936) for a request without reply; `links` is
// how many links the request carried.
RequestVerdict JudgeIndexNowReply(int httpStatus, const Text& transportStatus,
                                  std::string_view body, std::size_t links,
                                  const ReplyContext& context = {});

}  // namespace quorvel::cli
