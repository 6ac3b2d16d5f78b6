#pragma once
// Link collection from one page. The window fetches it with WebRequest's defaults; the rule runs
// with RegexObject's defaults (case-insensitive, multiline, global), every match giving its first
// capture group, for the window and for quorvel-push's --page alike (which fetches the page itself
// and reads it in its own charset).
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
PageFetch FetchCollectionPage(const Text& url, std::stop_token stop = {});

struct Captures {
  std::vector<Text> captured;  // the first capture group of each match, in match order
  bool ruleRejected = false;   // the rule is empty or does not compile
  bool stopped = false;  // matching stopped early (time budget, stop request): list may be short
};

Captures CaptureLinks(const Text& rule, const Text& page, std::stop_token stop = {});

}  // namespace quorvel
