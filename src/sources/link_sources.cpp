/*
 * Gathers links from the sources of a run into one Collection: web pages read through a capture
 * rule, links files, and sitemaps or feeds with the children of their indexes. CollectLinks takes
 * the specs in order and hands each to a Collector method. Each method pushes at least one
 * SourceReport and puts its links through Add, which normalizes them and drops duplicates across
 * all sources, so the first source of a link keeps it. Fetch and ReadLocal turn a location into
 * bytes or an error, and NormalizeDocumentLink resolves a document's relative links against its
 * own address.
 */
#include "sources/link_sources.h"

#include <curl/curl.h>

#include <deque>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "job/collect_links.h"
#include "messages/messages.h"
#include "net/curl_handles.h"
#include "net/url.h"
#include "net/web_request.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "sources/links_file.h"
#include "sources/page_facts.h"
#include "text/encoding.h"
#include "text/normal_link.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

// Bytes that are valid UTF-8 are shown as they are; others are read as CP936.
std::string Shown(const Text& bytes) { return IsUtf8(bytes) ? bytes : Cp936ToUtf8(bytes); }

std::string HttpFailure(int httpStatus, const Text& status) {
  // Status 0 means no HTTP answer came, so the status text stands alone without the "HTTP" prefix.
  if (httpStatus == 0) return Cp936ToUtf8(status);
  return "HTTP " + Cp936ToUtf8(status);
}

// A document's bytes, from the web or from a local file. Empty error on success.
struct Fetched {
  Bytes bytes;
  std::string error;
  std::optional<FailedFetch> failed;  // a web address that gave no document
};

// A local file, a pipe, or the process's standard input: the wait for a pipe's writer lasts
// until `stop` says the run has ended.
Fetched ReadLocal(const std::string& path, std::size_t maxBytes, const std::stop_token& stop,
                  bool standardInput = false) {
  Fetched out;
  // With `standardInput` set the path is only a label; the stream is the process's standard input.
  platform::StreamRead read =
      standardInput ? platform::ReadStandardInput(maxBytes, stop)
                    : platform::ReadStream(platform::PathFromUtf8(path), maxBytes, stop);
  switch (read.status) {
    case platform::StreamStatus::Ok:
      out.bytes = std::move(read.bytes);
      break;
    case platform::StreamStatus::Missing:
    case platform::StreamStatus::Unreadable:
      // A missing and an unreadable file give the same message.
      out.error = Tr("cannot read {}", path);
      break;
    case platform::StreamStatus::TooLarge:
      // The limit is shown in whole MiB by shifting: 64 MiB shows as 64, a limit under 1 MiB as 0.
      out.error = Tr("larger than {} MiB", maxBytes >> 20);
      break;
    case platform::StreamStatus::Stopped:
      out.error = Tr("not read to its end: the run was stopped");
      break;
  }
  return out;
}

// A links file "-": the given stream (a test's), else the process's standard input.
Fetched ReadInput(std::istream* in, std::size_t maxBytes, const std::stop_token& stop) {
  if (in == nullptr) return ReadLocal("-", maxBytes, stop, true);
  Fetched out;
  char buffer[65536];
  // Goes on while a read fills the buffer or a last short read brings bytes; after that short read
  // the stream has failed, gcount is 0 and the loop ends.
  while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
    out.bytes.append(buffer, static_cast<std::size_t>(in->gcount()));
    // Checked after each block; once over the limit the bytes are cleared, so no part of the input
    // is read as lines.
    if (out.bytes.size() > maxBytes) {
      out.error = Tr("larger than {} MiB", maxBytes >> 20);
      out.bytes.clear();
      return out;
    }
  }
  // Only a bad stream is an error; reaching its end is not.
  if (in->bad()) out.error = Tr("read error");
  return out;
}

Fetched Fetch(const std::string& location, const CollectOptions& options) {
  // Anything that is not an http(s) address is read as a local file.
  if (!IsHttpUrl(location)) return ReadLocal(location, options.maxFileBytes, options.stop);
  Fetched out;
  WebResponse response = SendWebRequest(HttpMethod::Get, {.url = location,
                                                          .proxy = options.proxy,
                                                          .timeoutSeconds = options.timeoutSeconds,
                                                          .proxyRule = ProxyRule::UrlOrEnvironment,
                                                          .stop = options.abort,
                                                          .caFile = options.caFile});
  const int code = response.httpStatus;
  // A body that broke off after a 2xx is no document either.
  if (code < 200 || code >= 300 || response.report.fault != NetFault::None) {
    out.error = HttpFailure(code, response.status);
    out.failed =
        FailedFetch{.address = location, .httpStatus = code, .report = std::move(response.report)};
  } else {
    out.bytes = std::move(response.body);
  }
  return out;
}

class Collector {
 public:
  Collector(const CollectOptions& options, Collection& out) : options_(options), out_(out) {}

  // Adds `link` (UTF-8) in its normal form; false when it has none.
  bool Add(std::string_view link, std::optional<LinkDate> date = std::nullopt) {
    // A link with no normal form gives false, which callers report as not an http(s) address.
    std::optional<std::string> normal = NormalLink(link);
    if (!normal) return false;
    // A duplicate is counted and still gives true, so the sources' link counts include it though
    // only its first occurrence is kept.
    if (!seen_.insert(*normal).second) {
      ++out_.duplicates;
      return true;
    }
    // Both forms hold the normal UTF-8 text; only sitemaps and feeds pass a date.
    out_.links.push_back({.sent = *normal, .shown = std::move(*normal), .date = date});
    return true;
  }

  // The page is read in its own charset (as the page check reads pages), then as CP936 for the
  // rule, whose pattern is CP936 as the window's is.
  void Page(const SourceSpec& spec) {
    SourceReport report{.name = Tr("page {}", Shown(spec.location))};
    const WebResponse response =
        SendWebRequest(HttpMethod::Get, {.url = spec.location,
                                         .proxy = options_.proxy,
                                         .proxyRule = ProxyRule::UrlOrEnvironment,
                                         .stop = options_.abort});
    const int code = response.httpStatus;
    // The page is decoded by its own headers and body, then turned into CP936 before the rule
    // runs.
    const Text page = Utf8ToCp936(ReadPageText(response.headers, response.body).text);
    const Captures captures = CaptureLinks(spec.rule, page);
    // A failed status is reported first, a rejected rule second; the captures are used only for a
    // 2xx page with a valid rule.
    if (code < 200 || code >= 300) {
      report.error = HttpFailure(code, response.status);
      report.fetch = FailedFetch{
          .address = Shown(spec.location), .httpStatus = code, .report = response.report};
    } else if (captures.ruleRejected) {
      report.error = Tr("the rule was rejected (empty or not a valid pattern)");
    } else {
      for (const Text& captured : captures.captured) {
        // The source's domain text goes before each capture; a link that is still empty is skipped
        // without a report.
        const Text link = spec.domain + captured;
        if (link.empty()) continue;
        const std::string utf8 = Cp936ToUtf8(link);
        if (Add(utf8)) {
          ++report.links;
        } else {
          report.skipped.push_back(Tr("not an http(s) address: {}", ShownAddress(utf8)));
        }
      }
      if (captures.stopped) {
        report.note = Tr("the rule took too long and was stopped; the links found before are kept");
      } else if (captures.captured.empty()) {
        report.note = Tr("the rule matched nothing");
      }
    }
    out_.sources.push_back(std::move(report));
  }

  void LinksFile(const SourceSpec& spec) {
    SourceReport report{.name = spec.location == "-" ? Tr("standard input")
                                                     : Tr("links {}", spec.location)};
    const Fetched file =
        spec.location == "-"
            ? ReadInput(options_.standardInput, options_.maxFileBytes, options_.stop)
            : ReadLocal(spec.location, options_.maxFileBytes, options_.stop);
    // The lines are still read from the bytes that came, so a stream error after part of a
    // standard input keeps that part's links.
    report.error = file.error;
    for (const LinksFileLine& line : LinksFileLines(file.bytes)) {
      if (Add(line.text)) {
        ++report.links;
      } else {
        report.skipped.push_back(
            Tr("line {}: not an http(s) address: {}", line.number, ShownAddress(line.text)));
      }
    }
    out_.sources.push_back(std::move(report));
  }

  // The sitemap and, for an index, its children, breadth first; each document reports alone.
  void Sitemap(const SourceSpec& spec) {
    // Each entry holds a location and its depth below the first sitemap, which is 0.
    std::deque<std::pair<std::string, std::size_t>> queue{{spec.location, 0}};
    std::unordered_set<std::string> visited;
    std::size_t fetched = 0;
    while (!queue.empty()) {
      auto [location, depth] = std::move(queue.front());
      queue.pop_front();
      // A document already taken is skipped, so an index that lists itself or its parent is read
      // once.
      if (!visited.insert(location).second) continue;
      SourceReport report{.name = Tr("sitemap {}", location)};
      // Counts every document taken, failed ones too; with maxSitemaps 3 the fourth and later each
      // get a "not read" report.
      if (fetched++ >= options_.maxSitemaps) {
        report.error =
            Tr("not read: more than {} documents from one --sitemap", options_.maxSitemaps);
        out_.sources.push_back(std::move(report));
        continue;
      }
      const Fetched document = Fetch(location, options_);
      if (!document.error.empty()) {
        report.error = document.error;
        report.fetch = document.failed;
        out_.sources.push_back(std::move(report));
        continue;
      }
      const LinkDocument read = ReadLinkDocument(document.bytes, options_.limits);
      if (read.kind != DocumentKind::Unknown) {
        report.name = std::string(DocumentKindName(read.kind)) + " " + location;
      }
      report.error = read.error;
      std::size_t dropped = read.droppedLinks;
      for (std::size_t i = 0; i < read.links.size(); ++i) {
        // Relative links are resolved against the document's own address; an empty result counts
        // as dropped.
        const std::string link = NormalizeDocumentLink(read.links[i], location);
        if (link.empty()) {
          ++dropped;
          continue;
        }
        if (read.kind != DocumentKind::SitemapIndex) {
          Add(link, read.dates[i]);
          ++report.links;
        } else if (depth + 1 >= options_.maxIndexDepth) {
          report.error = Tr("sitemap indexes nested deeper than {} levels", options_.maxIndexDepth);
        } else {
          queue.emplace_back(link, depth + 1);
        }
      }
      if (dropped > 0) report.note = Tr("{} empty, too long or not http(s) links dropped", dropped);
      // For a sitemap or feed with no links this note replaces the dropped-links note.
      if (read.error.empty() && read.kind != DocumentKind::SitemapIndex && report.links == 0) {
        report.note = Tr("no links in it");
      }
      out_.sources.push_back(std::move(report));
    }
  }

 private:
  const CollectOptions& options_;
  Collection& out_;
  std::unordered_set<Text> seen_;
};

}  // namespace

std::string NormalizeDocumentLink(const std::string& link, const std::string& documentUrl) {
  // An absolute http(s) link needs no base and is only normalized.
  if (IsHttpUrl(link)) return NormalLink(link).value_or(std::string());
  // A relative link: its bytes that no URI holds escaped, so libcurl resolves it as it stands.
  std::string relative;
  for (const char ch : link) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up, controls, space and DEL are percent-encoded: "a b" becomes "a%20b" and
    // byte 0xE4 becomes "%E4".
    if (c >= 0x80 || c <= 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      relative += '%';
      relative += kHex[c >> 4];
      relative += kHex[c & 0x0F];
    } else {
      relative += ch;
    }
  }
  // A document address with no normal form gives no base, and so no link.
  const std::optional<std::string> base = NormalLink(documentUrl);
  if (!base) return {};
  const CurlUrl url(curl_url());
  // The relative link is set on a handle that already holds the base, so libcurl resolves it
  // against that base.
  if (url == nullptr || curl_url_set(url.get(), CURLUPART_URL, base->c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, relative.c_str(), 0) != CURLUE_OK) {
    return {};
  }
  char* resolved = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) return {};
  // Takes ownership of the text libcurl allocated, so it is freed on return.
  const CurlText owner(resolved);
  // The resolved address is normalized again; one with no normal form gives an empty string, which
  // the caller counts as dropped.
  return NormalLink(resolved).value_or(std::string());
}

Collection CollectLinks(std::span<const SourceSpec> sources, const CollectOptions& options) {
  Collection out;
  // One Collector for the whole run, so duplicates are found across all sources, in the order
  // given.
  Collector collector(options, out);
  for (const SourceSpec& spec : sources) {
    switch (spec.kind) {
      case SourceKind::Page:
        collector.Page(spec);
        break;
      case SourceKind::Sitemap:
        collector.Sitemap(spec);
        break;
      case SourceKind::LinksFile:
        collector.LinksFile(spec);
        break;
    }
  }
  return out;
}

}  // namespace quorvel::cli
