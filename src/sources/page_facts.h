#pragma once
// What a fetched page's response says about its indexing: the robots directives of its headers
// and <meta> tags, its canonical addresses, and the validators for fetching it again. The body
// is read by libxml2's HTML parser; charsets are decoded by the program's own converters, so
// every system gives the same result (the Windows libxml2 has no iconv).
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

// What a page's response says about its indexing.
struct RobotsDirectives {
  // "" for every crawler, else a crawler's name lower-cased.
  std::string agent;
  // Lower-cased and trimmed: "noindex", "nofollow", "none", "max-snippet:-1" ...
  std::vector<std::string> values;
};

struct PageFacts {
  // What the body was read as, lower-case: "utf-8", "gbk", ...
  std::string charset;
  // X-Robots-Tag headers, then <meta> tags (anywhere in the page), in order.
  std::vector<RobotsDirectives> robots;
  // href of <link rel="canonical"> in the head, UTF-8, trimmed, as written (not resolved).
  std::vector<std::string> htmlCanonicals;
  // Link: <...>; rel="canonical" targets, as written.
  std::vector<std::string> headerCanonicals;
  // The ETag header's value as sent (for If-None-Match); empty: none.
  std::string etag;
  // The Last-Modified header's value as sent; empty: none.
  std::string lastModified;
};

// `headers`: the raw header block of the final response ("HTTP/1.1 200 OK" line first, CR LF
// lines, header names any case, a header may occur several times); `body`: the bytes received.
//
// The body is read as, in this order: its byte-order mark (UTF-8, UTF-16 LE or BE); the charset
// of the Content-Type header; the first <meta charset> or <meta http-equiv="Content-Type"> in the
// head (as libxml2 builds it) that names a charset it knows; else GBK. Labels are read as browsers
// read them (gb2312 is GBK, iso-8859-1 is windows-1252). Every text but the ETag and Last-Modified
// values is UTF-8: header values that are not UTF-8 are read as ISO-8859-1. Empty directives and
// empty canonical addresses are left out.
//
// The body may end anywhere (it is cut at a size limit): what came before the cut is read; a tag
// the cut leaves open counts for nothing. Safe to call from several threads at once.
PageFacts ReadPage(std::string_view headers, std::string_view body);

// A page's body as text, read as ReadPage reads it.
struct DecodedPage {
  std::string charset;  // what the body was read as, lower-case: "utf-8", "gbk", ...
  std::string text;     // UTF-8, without the byte-order mark
};

// The body as ReadPage reads it (its byte-order mark, the Content-Type header's charset, the
// head's <meta>, else GBK), for the rules that look for links in a page.
DecodedPage ReadPageText(std::string_view headers, std::string_view body);

// Whether the page keeps `crawler` (its product token in any case, e.g. "Baiduspider"; "*" for
// no crawler in particular) from indexing it: a directive list for every crawler or for this
// one holding "noindex" or "none".
bool ForbidsIndexing(const PageFacts& facts, std::string_view crawler);

}  // namespace quorvel::cli
