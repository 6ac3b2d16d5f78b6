#pragma once
// Link collection from one page, shared by the window's run and quorvel-push: the page is fetched
// with WebRequest's defaults, the rule runs with RegexObject's defaults (case-insensitive,
// multiline, global), and every match gives its first capture group.
#include <stop_token>
#include <vector>

#include "net/net_fault.h"
#include "text/text.h"

namespace quorvel {

struct PageFetch {
  Text page;           // the body as text, decoded by its declared charset; empty on failure
  Text status;         // "200 OK", or one of WebRequest's numbered failure messages
  int httpStatus = 0;  // 0 when no response arrived
  NetReport report;    // why no response arrived
};

// GET `url` with every other WebRequest parameter at its default; a stop request cancels it.
// quorvel-push names `runProxy`: its run's proxy URL, or empty for the environment's.
PageFetch FetchCollectionPage(const Text& url, std::stop_token stop = {},
                              const Text* runProxy = nullptr);

struct Captures {
  std::vector<Text> captured;  // the first capture group of each match, in match order
  bool ruleRejected = false;   // the rule is empty or does not compile
  bool stopped = false;  // matching stopped early (time budget, stop request): list may be short
};

Captures CaptureLinks(const Text& rule, const Text& page, std::stop_token stop = {});

struct CollectedLinks {
  PageFetch fetch;
  Captures captures;
  std::vector<Text> links;  // domain + capture, plain concatenation, one per match
};

// The whole collection for callers that read url, rule and domain once (the window reads the
// rule after the fetch and the domain per item, so it calls the two steps itself).
CollectedLinks CollectPageLinks(const Text& url, const Text& rule, const Text& domain,
                                const std::stop_token& stop = {}, const Text* runProxy = nullptr);

}  // namespace quorvel
