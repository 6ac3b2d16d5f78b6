/*
 * Reads a sitemap, a sitemap index, an RSS or an Atom document with libxml2's push SAX parser,
 * gunzipping it with zlib first when needed, and gathers its link texts and per-entry dates into a
 * LinkDocument. ReadLinkDocument sets up a Reader, which holds all state the callbacks share, and
 * a Feeder, which owns the parser context. It then passes the bytes to the Feeder directly or
 * through FeedGzip. The root element sets the DocumentKind, which then decides which elements open
 * a page entry, hold a link or hold a date. Every failure goes through Reader::Fail; a document
 * with an error gives no links.
 */
#include "sources/link_document.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "sources/xml_encodings.h"
namespace quorvel::cli {
namespace {

// Both the parser's chunks and the inflate buffer are at most this size, so each length passed to
// libxml2 fits its int.
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;
constexpr std::string_view kAtomNamespace = "http://www.w3.org/2005/Atom";
constexpr std::string_view kDublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
// A date element's text longer than this is not parsed and gives no date.
constexpr std::size_t kMaxDateBytes = 256;

// libxml2 passes null for a missing name or namespace; that becomes empty, so an element with no
// namespace has ns "".
std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

struct Element {
  std::string name;  // local name
  std::string ns;    // namespace URI, empty for none
};

// The SAX callbacks' shared state: the open elements, and the link being read.
struct Reader {
  // References into ReadLinkDocument's own locals, which live until the parse ends.
  const DocumentLimits& limits;
  LinkDocument& out;
  // Null until the Feeder creates the parser; a Fail before then only records its message.
  xmlParserCtxtPtr context = nullptr;
  std::vector<Element> open;
  bool collecting = false;  // inside an element whose text is a link
  // The stack size when the link element opened; OnEnd knows its end by that size, not by its
  // name.
  std::size_t collectDepth = 0;
  std::string text;
  bool tooLong = false;
  // Lets only the first alternate link of an Atom entry be taken.
  std::size_t entryLinks = 0;  // links taken from the current Atom entry

  // The page entry being read (<url>, <item>, <entry>): its links and its date.
  std::size_t entryDepth = 0;  // 0: none open
  // Index in out.links where the current entry's links begin; EndEntry dates every link from here
  // on.
  std::size_t entryFirstLink = 0;
  std::optional<LinkDate> entryDate;       // lastmod, pubDate, dc:date, updated
  std::optional<LinkDate> entryPublished;  // Atom's published, when there is no updated
  bool collectingDate = false;
  bool datePublished = false;
  std::size_t dateDepth = 0;
  std::string dateText;

  // The first message wins, so later errors, such as libxml2's reports after the stop, cannot
  // replace the real cause.
  void Fail(std::string message) {
    if (out.error.empty()) out.error = std::move(message);
    if (context != nullptr) xmlStopParser(context);
  }

  // Empty or overlong links only count as dropped, but reaching maxLinks is an error, which in the
  // end empties the links. Each kept link gets an empty date slot, so links and dates stay the
  // same length until EndEntry fills them.
  void Keep(std::string_view link) {
    while (!link.empty() && std::strchr(" \t\r\n", link.front()) != nullptr) link.remove_prefix(1);
    while (!link.empty() && std::strchr(" \t\r\n", link.back()) != nullptr) link.remove_suffix(1);
    if (link.empty() || link.size() > limits.maxLinkBytes) {
      ++out.droppedLinks;
      return;
    }
    if (out.links.size() >= limits.maxLinks) {
      Fail("more than " + std::to_string(limits.maxLinks) + " links");
      return;
    }
    out.links.emplace_back(link);
    out.dates.emplace_back();
  }

  // A lastmod, pubDate, dc:date or updated wins over published; an entry whose links sit at 3 and
  // 4 gets its date at dates[3] and dates[4].
  void EndEntry() {
    const std::optional<LinkDate> date = entryDate ? entryDate : entryPublished;
    for (std::size_t i = entryFirstLink; i < out.dates.size(); ++i) out.dates[i] = date;
    entryDepth = 0;
  }

  // The first readable date of each kind is kept; an unreadable one leaves the slot open for a
  // later one of the same kind.
  void EndDate() {
    collectingDate = false;
    const std::optional<LinkDate> date =
        dateText.size() <= kMaxDateBytes ? ParseLinkDate(dateText) : std::nullopt;
    std::optional<LinkDate>& into = datePublished ? entryPublished : entryDate;
    if (date && !into) into = date;
  }

  // The element below the top of the stack, that is, the parent of the element just pushed; null
  // for the root.
  const Element* Parent() const { return open.size() >= 2 ? &open[open.size() - 2] : nullptr; }
};

Reader& Of(void* user) { return *static_cast<Reader*>(user); }

// urlset, sitemapindex, rss and RDF match by local name in any namespace; only feed must be in the
// Atom namespace.
DocumentKind KindOfRoot(std::string_view name, std::string_view ns) {
  if (name == "urlset") return DocumentKind::UrlSet;
  if (name == "sitemapindex") return DocumentKind::SitemapIndex;
  if (name == "rss" || name == "RDF") return DocumentKind::Rss;
  if (name == "feed" && ns == kAtomNamespace) return DocumentKind::Atom;
  return DocumentKind::Unknown;
}

// A sitemap's url must share the root's namespace, an RSS item may be in any namespace, and a
// sitemap index has no entries, so its children carry no dates.
bool IsEntry(DocumentKind kind, const Element& e, const std::string& rootNs) {
  switch (kind) {
    case DocumentKind::UrlSet:
      return e.name == "url" && e.ns == rootNs;
    case DocumentKind::Rss:
      return e.name == "item";
    case DocumentKind::Atom:
      return e.name == "entry" && e.ns == kAtomNamespace;
    case DocumentKind::SitemapIndex:
    case DocumentKind::Unknown:
      break;
  }
  return false;
}

// An element that opens a page entry, or one that gives the open entry's date.
void StartEntryOrDate(Reader& r, const Element& e, const Element& parent) {
  // Opening an entry resets its dates and link start. A date counts only as a direct child of the
  // open entry: <lastmod> right under <url> does, one inside a deeper element does not.
  const std::string& rootNs = r.open.front().ns;
  if (IsEntry(r.out.kind, e, rootNs)) {
    r.entryDepth = r.open.size();
    r.entryFirstLink = r.out.links.size();
    r.entryDate.reset();
    r.entryPublished.reset();
    return;
  }
  if (r.entryDepth == 0 || r.open.size() != r.entryDepth + 1) return;
  bool date = false;
  bool published = false;
  switch (r.out.kind) {
    case DocumentKind::UrlSet:
      date = e.name == "lastmod" && e.ns == rootNs;
      break;
    case DocumentKind::Rss:
      // A pubDate must share its item's namespace; a date in the Dublin Core namespace is also
      // taken.
      date = (e.name == "pubDate" && e.ns == parent.ns) ||
             (e.name == "date" && e.ns == kDublinCoreNamespace);
      break;
    case DocumentKind::Atom:
      published = e.name == "published";
      date = (e.name == "updated" || published) && e.ns == kAtomNamespace;
      break;
    case DocumentKind::SitemapIndex:
    case DocumentKind::Unknown:
      break;
  }
  if (!date) return;
  r.collectingDate = true;
  r.datePublished = published;
  r.dateDepth = r.open.size();
  r.dateText.clear();
}

void OnStart(void* user, const xmlChar* localName, const xmlChar*, const xmlChar* uri, int,
             const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
  Reader& r = Of(user);
  // Pushed before the depth check, so every start has its pop in OnEnd even after a failure.
  r.open.push_back({std::string(View(localName)), std::string(View(uri))});
  if (r.open.size() > r.limits.maxDepth) {
    r.Fail("elements nested deeper than " + std::to_string(r.limits.maxDepth));
    return;
  }
  const Element& e = r.open.back();
  if (r.open.size() == 1) {
    r.out.kind = KindOfRoot(e.name, e.ns);
    if (r.out.kind == DocumentKind::Unknown) {
      r.Fail("not a sitemap, sitemap index, RSS or Atom document (root element <" + e.name + ">)");
    }
    return;
  }
  // While a link or date is being collected, nested elements are not looked at, though their text
  // still joins the collected text.
  if (r.collecting || r.collectingDate) return;
  const Element* parent = r.Parent();
  const std::string& rootNs = r.open.front().ns;
  // Safe to dereference: the root returned above, so the stack holds at least two elements here.
  StartEntryOrDate(r, e, *parent);
  bool textLink = false;
  switch (r.out.kind) {
    case DocumentKind::UrlSet:
      textLink = e.name == "loc" && e.ns == rootNs && parent->name == "url" && parent->ns == rootNs;
      break;
    case DocumentKind::SitemapIndex:
      textLink =
          e.name == "loc" && e.ns == rootNs && parent->name == "sitemap" && parent->ns == rootNs;
      break;
    case DocumentKind::Rss:
      // An atom:link inside an item is a feed's self reference, not the item's page.
      textLink = e.name == "link" && parent->name == "item" && e.ns == parent->ns;
      break;
    case DocumentKind::Atom:
      if (e.name == "entry" && e.ns == kAtomNamespace) r.entryLinks = 0;
      // A link without rel counts as alternate; the first alternate link of an entry is taken and
      // later ones skipped, while a rel="self" before it is passed over.
      if (e.name == "link" && e.ns == kAtomNamespace && parent->name == "entry" &&
          r.entryLinks == 0) {
        std::string_view href;
        std::string_view rel = "alternate";
        for (int i = 0; i < attributeCount; ++i) {
          const xmlChar* const* a =
              attributes + std::ptrdiff_t{5} * i;  // local name, prefix, URI, value, end
          // Attributes in a namespace are skipped, so only a plain href or rel is read.
          if (a[2] != nullptr) continue;
          const std::string_view value(reinterpret_cast<const char*>(a[3]),
                                       static_cast<std::size_t>(a[4] - a[3]));
          if (View(a[0]) == "href") href = value;
          if (View(a[0]) == "rel") rel = value;
        }
        if (rel == "alternate") {
          ++r.entryLinks;
          // A missing href leaves an empty link, which Keep counts as dropped.
          r.Keep(href);
        }
      }
      break;
    case DocumentKind::Unknown:
      break;
  }
  if (textLink) {
    r.collecting = true;
    r.collectDepth = r.open.size();
    r.text.clear();
    r.tooLong = false;
  }
}

void OnEnd(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  Reader& r = Of(user);
  // The link is kept before the entry closes below, so EndEntry sees it and dates it.
  if (r.collecting && r.open.size() == r.collectDepth) {
    r.collecting = false;
    if (r.tooLong) {
      ++r.out.droppedLinks;
    } else {
      r.Keep(r.text);
    }
  }
  // The date is stored before the entry's end in the next step hands it out.
  if (r.collectingDate && r.open.size() == r.dateDepth) r.EndDate();
  if (r.entryDepth != 0 && r.open.size() == r.entryDepth) r.EndEntry();
  if (!r.open.empty()) r.open.pop_back();
}

// libxml2 may deliver one element's text in several calls, so text is appended, not replaced.
void OnText(void* user, const xmlChar* text, int length) {
  Reader& r = Of(user);
  const auto n = static_cast<std::size_t>(length);
  if (r.collectingDate) {
    // Appends at most kMaxDateBytes + 1 bytes and stops once past kMaxDateBytes, so EndDate sees
    // the text is too long: 300 bytes leave 257 kept and no date.
    if (r.dateText.size() <= kMaxDateBytes)
      r.dateText.append(reinterpret_cast<const char*>(text), std::min(n, kMaxDateBytes + 1));
    return;
  }
  if (!r.collecting || r.tooLong) return;
  // Room for blanks around the address, which are trimmed afterwards.
  if (r.text.size() + n > r.limits.maxLinkBytes + 256) {
    r.tooLong = true;
    return;
  }
  r.text.append(reinterpret_cast<const char*>(text), n);
}

void OnDocumentType(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  // Called for an internal or an external subset, so any document type declaration stops the
  // parse.
  Of(user).Fail("document type declarations are refused (no entities, no external DTD)");
}

void OnEntityDeclaration(void* user, const xmlChar*, int, const xmlChar*, const xmlChar*,
                         xmlChar*) {
  Of(user).Fail("entity declarations are refused");
}

xmlParserInputPtr OnResolveEntity(void* user, const xmlChar*, const xmlChar*) {
  Of(user).Fail("external entities are refused");
  return nullptr;
}

void OnError(void* user, xmlErrorPtr error) {
  // Warnings are ignored; only errors and worse end the parse.
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  std::string message = error->message != nullptr ? error->message : "XML error";
  while (!message.empty() && message.back() == '\n') message.pop_back();
  Of(user).Fail("malformed XML at line " + std::to_string(error->line) + ": " + message);
}

struct ContextFree {
  void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, ContextFree>;

struct InflateEnd {
  void operator()(z_stream* stream) const {
    inflateEnd(stream);
    delete stream;
  }
};
using Inflater = std::unique_ptr<z_stream, InflateEnd>;

// Feeds the parser; created at the first piece, so that encoding detection sees its first bytes.
class Feeder {
 public:
  // xmlInitParser runs once per process, however many documents are read.
  explicit Feeder(Reader& reader) : reader_(reader) {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    // The SAX2 magic makes libxml2 call the namespace-aware startElementNs and endElementNs.
    sax_.initialized = XML_SAX2_MAGIC;
    sax_.startElementNs = &OnStart;
    sax_.endElementNs = &OnEnd;
    sax_.characters = &OnText;
    // CDATA text joins the collected text as plain characters do.
    sax_.cdataBlock = &OnText;
    sax_.internalSubset = &OnDocumentType;
    sax_.externalSubset = &OnDocumentType;
    sax_.entityDecl = &OnEntityDeclaration;
    sax_.resolveEntity = &OnResolveEntity;
    sax_.serror = &OnError;
  }

  bool Feed(std::string_view piece, bool last) {
    // Counts the bytes fed to the parser, which for gzip are the inflated ones, so maxBytes limits
    // the XML itself.
    total_ += piece.size();
    if (total_ > reader_.limits.maxBytes) {
      reader_.Fail("larger than " + std::to_string(reader_.limits.maxBytes) + " bytes");
      return false;
    }
    if (!context_) {
      context_.reset(xmlCreatePushParserCtxt(&sax_, &reader_, nullptr, 0, nullptr));
      if (!context_) {
        reader_.Fail("out of memory");
        return false;
      }
      reader_.context = context_.get();
      // XML_PARSE_NONET keeps the parser from fetching anything from the network.
      xmlCtxtUseOptions(context_.get(), XML_PARSE_NONET | XML_PARSE_NOCDATA);
    }
    // Splits a piece into 64 KiB chunks and sets the terminate flag only on the last chunk of the
    // last piece: 150 KiB become 64, 64 and 22 KiB. An empty last piece still runs once, to end
    // the parse.
    while (!piece.empty() || last) {
      const std::size_t n = std::min(piece.size(), kChunkBytes);
      const bool end = last && n == piece.size();
      xmlParseChunk(context_.get(), piece.data(), static_cast<int>(n), end ? 1 : 0);
      piece.remove_prefix(n);
      if (!reader_.out.error.empty()) return false;
      if (end) break;
    }
    // Catches a document found not well formed that raised no error through the callbacks.
    if (last && context_->wellFormed == 0) reader_.Fail("malformed XML");
    return reader_.out.error.empty();
  }

 private:
  Reader& reader_;
  xmlSAXHandler sax_{};
  ParserContext context_;
  std::size_t total_ = 0;
};

// Inflates gzip members one after another (a file may hold several) and feeds the XML inside.
void FeedGzip(std::string_view bytes, Feeder& feeder, Reader& reader) {
  Inflater stream(new z_stream{});
  // Window bits 15 + 16 make zlib read a gzip wrapper.
  if (inflateInit2(stream.get(), 15 + 16) != Z_OK) {
    reader.Fail("cannot start gzip decoding");
    return;
  }
  std::string out(kChunkBytes, '\0');
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream->avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
  for (;;) {
    stream->next_out = reinterpret_cast<Bytef*>(out.data());
    stream->avail_out = static_cast<uInt>(out.size());
    const int status = inflate(stream.get(), Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      reader.Fail("broken gzip data");
      return;
    }
    const std::size_t produced = out.size() - stream->avail_out;
    // More input after a member's end means another member; the reset keeps the input position and
    // goes on decoding.
    if (status == Z_STREAM_END && stream->avail_in > 0) inflateReset(stream.get());
    // Done only after the last member ends with all input used.
    const bool done = status == Z_STREAM_END && stream->avail_in == 0;
    if (!feeder.Feed(std::string_view(out.data(), produced), done)) return;
    if (done) return;
    // No output and no input left without a stream end means the gzip data was cut short.
    if (produced == 0 && stream->avail_in == 0) {
      reader.Fail("gzip data ends early");
      return;
    }
  }
}

}  // namespace

std::string_view DocumentKindName(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::UrlSet:
      return "sitemap";
    case DocumentKind::SitemapIndex:
      return "sitemap index";
    case DocumentKind::Rss:
      return "RSS feed";
    case DocumentKind::Atom:
      return "Atom feed";
    case DocumentKind::Unknown:
      break;
  }
  return "unknown document";
}

LinkDocument ReadLinkDocument(std::string_view bytes, const DocumentLimits& limits) {
  // Done before the parser exists, as every document is read.
  RegisterXmlEncodings();
  LinkDocument out;
  Reader reader{.limits = limits, .out = out};
  Feeder feeder(reader);
  // 0x1F 0x8B is the gzip magic number; any other start is read as plain XML.
  out.gzip = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
             static_cast<unsigned char>(bytes[1]) == 0x8B;
  if (bytes.empty()) {
    out.error = "empty document";
  } else if (out.gzip) {
    FeedGzip(bytes, feeder, reader);
  } else {
    feeder.Feed(bytes, true);
  }
  // Reached when the parse gave no error yet no root element was ever seen.
  if (out.error.empty() && out.kind == DocumentKind::Unknown) out.error = "no root element";
  // Links kept before a later failure are thrown away, so an error always leaves links and dates
  // empty.
  if (!out.error.empty()) {
    out.links.clear();
    out.dates.clear();
  }
  return out;
}

}  // namespace quorvel::cli
