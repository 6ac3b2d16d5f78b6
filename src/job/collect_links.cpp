/*
 * Fetches a collection page and runs a capture rule over it, copying the web response and the
 * regex results into the small structs callers read.
 */
#include "job/collect_links.h"

#include <utility>

#include "net/web_request.h"
#include "regex/regex_object.h"

namespace quorvel {

PageFetch FetchCollectionPage(const Text& url, std::stop_token stop) {
  WebResponse response = SendWebRequest(HttpMethod::Get, {.url = url, .stop = std::move(stop)});
  PageFetch fetch;
  fetch.page = std::move(response.page);
  fetch.status = std::move(response.status);
  fetch.httpStatus = response.httpStatus;
  fetch.report = std::move(response.report);
  return fetch;
}

Captures CaptureLinks(const Text& rule, const Text& page, std::stop_token stop) {
  Captures out;
  RegexObject regex;
  out.ruleRejected = !regex.Run(rule, page, {.stop = std::move(stop)});
  out.stopped = regex.Stopped();
  const int count = regex.MatchCount();
  out.captured.reserve(static_cast<std::size_t>(count));
  // Matches are numbered from 1, and only capture group 1 of each is kept. When matching stopped
  // early, the list holds only the matches counted up to then.
  for (int i = 1; i <= count; ++i) out.captured.push_back(regex.SubMatchText(i, 1));
  return out;
}

}  // namespace quorvel
