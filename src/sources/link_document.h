#pragma once
// Links out of a sitemap, a sitemap index, an RSS (2.0 or 1.0) or an Atom feed, gzip-compressed or
// not. The document is read as it streams (libxml2's SAX parser, zlib), so memory grows with the
// links, not with the document. A document type declaration is refused outright: no sitemap or
// feed needs one, and refusing it leaves no room for entity expansion or external entities.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/link_date.h"

namespace quorvel::cli {

enum class DocumentKind { Unknown, UrlSet, SitemapIndex, Rss, Atom };

struct DocumentLimits {
  std::size_t maxBytes = std::size_t{64} << 20;  // uncompressed; sitemaps are at most 50 MB
  std::size_t maxDepth = 64;
  std::size_t maxLinks = 1'000'000;
  std::size_t maxLinkBytes = 4096;
};

struct LinkDocument {
  DocumentKind kind = DocumentKind::Unknown;
  // Page addresses (or, for an index, the child sitemaps), UTF-8, trimmed, in document order.
  std::vector<std::string> links;
  // dates[i] is what the document tells of links[i]'s date: a sitemap's <lastmod>, an RSS item's
  // <pubDate> (or dc:date), an Atom entry's <updated>, else its <published>. Nothing when the
  // entry has none or it cannot be read.
  std::vector<std::optional<LinkDate>> dates;
  std::size_t droppedLinks = 0;  // empty, or longer than maxLinkBytes
  bool gzip = false;
  // Empty when the whole document was read. Otherwise what was wrong, and `links` is empty: a
  // broken or refused document gives no links at all.
  std::string error;
};

LinkDocument ReadLinkDocument(std::string_view bytes, const DocumentLimits& limits = {});

std::string_view DocumentKindName(DocumentKind kind);

}  // namespace quorvel::cli
