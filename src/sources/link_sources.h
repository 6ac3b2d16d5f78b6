#pragma once
// Where quorvel-push gets its links: a page and a rule (the window's own collection), sitemaps
// and feeds (followed through sitemap indexes, within bounds), and files of links, one per line.
#include <cstddef>
#include <istream>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "net/net_fault.h"
#include "sources/link.h"
#include "sources/link_document.h"
#include "text/text.h"

namespace quorvel::cli {

enum class SourceKind { Page, Sitemap, LinksFile };

struct SourceSpec {
  SourceKind kind = SourceKind::Page;
  Text location;  // page URL (CP936), sitemap URL or path, links file path or "-"
  Text rule;      // page only
  Text domain;    // page only: put before every captured address
};

// A fetch of a source that brought no document: quorvel-push gives it a reason and words.
struct FailedFetch {
  std::string address;  // what was asked for (an index's child: the child's)
  int httpStatus = 0;   // the answer's status, other than 2xx; 0: no answer came
  NetReport report;     // why no answer came
};

struct SourceReport {
  std::string name;  // UTF-8, for messages: "sitemap http://…"
  std::size_t links = 0;
  std::string error;                 // empty when the source was read
  std::string note;                  // what else is worth telling (nothing matched, links dropped)
  std::optional<FailedFetch> fetch;  // the error is that fetching it failed
  std::vector<std::string> skipped;  // each text taken for no link, said safely (a file's line)
};

// Every source's links are in their normal form (text/normal_link.h), whatever their source's
// encoding, so one page is one link: sent, kept and matched once.
struct Collection {
  std::vector<Link> links;  // every source's links, first occurrence kept, in order
  std::vector<SourceReport> sources;
  std::size_t duplicates = 0;
};

struct CollectOptions {
  int timeoutSeconds = 0;                 // for every fetch; < 1: WebRequest's default
  std::istream* standardInput = nullptr;  // for a links file "-"; null: the process's own
  Text proxy;                             // for every fetch; empty: the environment's
  Text caFile;                            // certificates trusted besides the system's
  std::size_t maxSitemaps = 1000;  // documents fetched per --sitemap, index children included
  std::size_t maxIndexDepth = 3;   // index → index → sitemap
  std::size_t maxFileBytes = std::size_t{256} << 20;
  DocumentLimits limits;
  std::stop_token stop;   // ends a wait for a pipe's writer at once
  std::stop_token abort;  // cuts off the fetches on their way
};

Collection CollectLinks(std::span<const SourceSpec> sources, const CollectOptions& options);

// A link of a sitemap or feed in its normal form (NormalLink): resolved against the document's
// address when it is relative. Empty when it is no http or https address NormalLink takes.
std::string NormalizeDocumentLink(const std::string& link, const std::string& documentUrl);

}  // namespace quorvel::cli
