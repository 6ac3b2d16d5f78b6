#include "sources/page_facts.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>

#include "sources/page_headers.h"
#include "text/charset_labels.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Charsets in which ASCII text is not itself: the body must be decoded before anything in it is
// read.
bool IsAsciiCompatible(std::string_view charset) {
  return charset != "utf-16le" && charset != "utf-16be" && charset != "iso-2022-jp";
}

// The charset of a <meta http-equiv="Content-Type"> element's content ("text/html;
// charset=gbk"), read as browsers read it: the first "charset" followed by "=", its value quoted
// or up to a blank or ";".
std::string CharsetInContent(std::string_view content) {
  const std::string lower = Utf8AsciiLower(content);
  std::size_t i = 0;
  for (;;) {
    i = lower.find("charset", i);
    if (i == std::string::npos) return {};
    i += 7;
    while (i < lower.size() && IsBlank(lower[i])) ++i;
    if (i < lower.size() && lower[i] == '=') break;
  }
  ++i;
  while (i < lower.size() && IsBlank(lower[i])) ++i;
  if (i == lower.size()) return {};
  if (lower[i] == '"' || lower[i] == '\'') {
    const std::size_t end = lower.find(lower[i], i + 1);
    if (end == std::string::npos) return {};
    return lower.substr(i + 1, end - i - 1);
  }
  std::size_t end = i;
  while (end < lower.size() && !IsBlank(lower[end]) && lower[end] != ';') ++end;
  return lower.substr(i, end - i);
}

struct MetaTag {
  std::string name;
  std::string content;
};

// What the markup holds. Values are as libxml2 gives them: UTF-8 when the parser read UTF-8.
struct Markup {
  std::string charset;  // the first a meta tag names that CharsetOfLabel knows, as it names it
  std::vector<MetaTag> metas;           // with a name and a content, anywhere
  std::vector<std::string> canonicals;  // in the head, trimmed, not empty
};

// What one element adds. It is held back until the parser reads on: the element it reads last
// may be a start tag the end of the body cut short, its attribute values cut with it.
struct ElementFacts {
  std::optional<MetaTag> meta;
  std::optional<std::string> canonical;
};

// The SAX callbacks' state; libxml2 hands them the parser context, whose _private points here.
struct MarkupReader {
  bool charsetOnly = false;  // read the head for a charset, then stop
  xmlParserCtxtPtr context = nullptr;
  Markup markup;
  std::optional<ElementFacts> pending;
  std::size_t depth = 0;
  std::size_t headDepth = 0;  // the open <head>'s depth; 0 while none is open

  void Commit() {
    if (!pending) return;
    if (pending->meta) markup.metas.push_back(std::move(*pending->meta));
    if (pending->canonical) markup.canonicals.push_back(std::move(*pending->canonical));
    pending.reset();
  }
};

MarkupReader& Of(void* context) {
  return *static_cast<MarkupReader*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// The first value of attribute `name`; nothing when the element has none.
std::optional<std::string_view> Attribute(const xmlChar** attributes, std::string_view name) {
  for (std::size_t i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
    if (View(attributes[i]) == name) return View(attributes[i + 1]);
  }
  return std::nullopt;
}

// The charset a meta tag names, as CharsetOfLabel names it; empty when it names none it knows.
std::string_view MetaCharset(const xmlChar** attributes) {
  if (const auto charset = Attribute(attributes, "charset")) return CharsetOfLabel(*charset);
  const auto equiv = Attribute(attributes, "http-equiv");
  if (!equiv || !EqualsIgnoringCase(Trim(*equiv), "content-type")) return {};
  return CharsetOfLabel(CharsetInContent(Attribute(attributes, "content").value_or("")));
}

void ReadMeta(MarkupReader& r, const xmlChar** attributes) {
  if (r.charsetOnly) {
    r.markup.charset = MetaCharset(attributes);
    if (!r.markup.charset.empty()) xmlStopParser(r.context);
    return;
  }
  const auto name = Attribute(attributes, "name");
  const auto content = Attribute(attributes, "content");
  if (name && content) {
    r.pending.emplace().meta = MetaTag{std::string(*name), std::string(*content)};
  }
}

void ReadLink(MarkupReader& r, const xmlChar** attributes) {
  const auto href = Attribute(attributes, "href");
  if (!href || !HasWordIgnoringCase(Attribute(attributes, "rel").value_or(""), "canonical")) {
    return;
  }
  const std::string_view target = Trim(*href);
  if (!target.empty()) r.pending.emplace().canonical = std::string(target);
}

void OnStart(void* context, const xmlChar* name, const xmlChar** attributes) {
  MarkupReader& r = Of(context);
  r.Commit();
  ++r.depth;
  const std::string_view element = View(name);
  if (element == "head") {
    if (r.headDepth == 0) r.headDepth = r.depth;
  } else if (element == "meta") {
    ReadMeta(r, attributes);
  } else if (element == "link" && r.headDepth != 0 && !r.charsetOnly) {
    ReadLink(r, attributes);
  } else if (element == "body" && r.charsetOnly) {
    xmlStopParser(r.context);
  }
}

void OnEnd(void* context, const xmlChar*) {
  MarkupReader& r = Of(context);
  if (r.depth == r.headDepth) {
    r.headDepth = 0;
    if (r.charsetOnly) xmlStopParser(r.context);
  }
  if (r.depth > 0) --r.depth;
}

// Anything read after an element shows that its start tag was whole.
void OnText(void* context, const xmlChar*, int) { Of(context).Commit(); }
void OnComment(void* context, const xmlChar*) { Of(context).Commit(); }
void OnInstruction(void* context, const xmlChar*, const xmlChar*) { Of(context).Commit(); }

// Recovered errors are the rule in pages; none is of interest.
void OnError(void*, xmlErrorPtr) {}

struct ContextFree {
  void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};
using ParserContext = std::unique_ptr<htmlParserCtxt, ContextFree>;

enum class Reading { CharsetOnly, Everything };

// `text` read by libxml2's HTML parser as UTF-8 (or, for the charset alone, as ISO-8859-1, where
// every byte is a character): libxml2 converts no other charset, and a charset declared in the
// page is ignored.
Markup ReadMarkup(std::string_view text, Reading reading) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  MarkupReader reader{.charsetOnly = reading == Reading::CharsetOnly};
  const ParserContext context(htmlNewParserCtxt());
  if (!context || context->sax == nullptr) return {};
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElement = &OnStart;
  sax.endElement = &OnEnd;
  sax.characters = &OnText;
  sax.ignorableWhitespace = &OnText;
  sax.cdataBlock = &OnText;
  sax.comment = &OnComment;
  sax.processingInstruction = &OnInstruction;
  sax.serror = &OnError;
  // No document is built: the context's own handler (a copy it owns) gets these callbacks only.
  *context->sax = sax;
  context->_private = &reader;
  reader.context = context.get();
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const htmlDocPtr document =
      htmlCtxtReadMemory(context.get(), text.data(), size, nullptr,
                         reading == Reading::CharsetOnly ? "ISO-8859-1" : "UTF-8",
                         HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                             HTML_PARSE_NOWARNING | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC);
  if (document != nullptr) xmlFreeDoc(document);
  // A body cut inside a start tag does not end in ">"; a whole one does, or text follows it.
  const std::string_view end = Trim(text);
  if (!end.empty() && end.back() == '>') reader.Commit();
  return std::move(reader.markup);
}

// The body as UTF-8 the parser can read: the bytes themselves when they already are, else
// decoded into `storage`. A charset the system cannot convert after all is read as GBK.
std::string_view AsUtf8(std::string_view bytes, std::string& charset, std::string& storage) {
  if (charset == "utf-8" ? IsUtf8(bytes) : IsAsciiCompatible(charset) && IsAscii(bytes)) {
    return bytes;
  }
  std::optional<std::string> decoded = DecodeToUtf8(bytes, charset);
  if (!decoded) {
    charset = "gbk";
    decoded = DecodeToUtf8(bytes, charset);
  }
  storage = std::move(decoded).value_or(std::string());
  return storage;
}

// The charset a byte-order mark names, and the body after it.
std::string_view ByteOrderMark(std::string_view& body) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kMarks = {{
      {"\xEF\xBB\xBF", "utf-8"},
      {"\xFF\xFE", "utf-16le"},
      {"\xFE\xFF", "utf-16be"},
  }};
  for (const auto& [mark, charset] : kMarks) {
    if (body.substr(0, mark.size()) == mark) {
      body.remove_prefix(mark.size());
      return charset;
    }
  }
  return {};
}

// The body as text, its charset chosen from the byte-order mark, the Content-Type header's
// `headerCharset`, the head's <meta>, else GBK.
DecodedPage DecodeBody(std::string_view headerCharset, std::string_view body) {
  std::string charset(ByteOrderMark(body));
  if (charset.empty()) charset = CharsetOfLabel(headerCharset);
  if (charset.empty()) {
    charset = ReadMarkup(body, Reading::CharsetOnly).charset;
    // A page that names its charset in ASCII is not UTF-16; browsers read it as UTF-8.
    if (charset == "utf-16le" || charset == "utf-16be") charset = "utf-8";
    if (charset.empty()) charset = "gbk";
  }
  std::string decoded;
  const std::string_view text = AsUtf8(body, charset, decoded);
  if (text.data() != decoded.data()) decoded = text;
  return {.charset = std::move(charset), .text = std::move(decoded)};
}

}  // namespace

DecodedPage ReadPageText(std::string_view headers, std::string_view body) {
  PageFacts facts;
  return DecodeBody(ReadHeaderFacts(headers, facts), body);
}

PageFacts ReadPage(std::string_view headers, std::string_view body) {
  PageFacts facts;
  const std::string contentTypeCharset = ReadHeaderFacts(headers, facts);
  DecodedPage page = DecodeBody(contentTypeCharset, body);
  const std::string_view text = page.text;
  Markup markup = ReadMarkup(text, Reading::Everything);
  facts.charset = std::move(page.charset);

  for (MetaTag& meta : markup.metas) {
    std::string agent = Utf8AsciiLower(Trim(meta.name));
    if (agent.empty()) continue;
    if (agent == "robots") agent.clear();
    AddDirectives(std::move(agent), meta.content, facts.robots);
  }
  facts.htmlCanonicals = std::move(markup.canonicals);
  return facts;
}

bool ForbidsIndexing(const PageFacts& facts, std::string_view crawler) {
  const std::string agent = crawler == "*" ? std::string() : Utf8AsciiLower(Trim(crawler));
  return std::any_of(facts.robots.begin(), facts.robots.end(), [&](const RobotsDirectives& list) {
    if (!list.agent.empty() && (agent.empty() || list.agent != agent)) return false;
    return std::any_of(list.values.begin(), list.values.end(),
                       [](const std::string& v) { return v == "noindex" || v == "none"; });
  });
}

}  // namespace quorvel::cli
