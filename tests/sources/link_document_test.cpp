/*
 * Checks ReadLinkDocument. It takes the raw bytes of a sitemap, sitemap index, RSS or Atom
 * document, plain or gzip-compressed, and returns a LinkDocument with the document's kind, its
 * links, a date per link, a dropped-link count, a gzip flag and an error message. The well-formed
 * cases run twice, once as given and once through the local Gzip helper, and must match apart from
 * the gzip flag. The remaining cases check that malformed documents, documents with a type
 * declaration and over-deep documents give an error and no links. They also check that the
 * maxLinks and maxBytes options bound the link count and the inflated input size.
 */
#include "sources/link_document.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel::cli {
namespace {

using Links = std::vector<std::string>;

// Compresses data into one gzip member in a single deflate call. The output buffer is sized from
// deflateBound plus slack so Z_FINISH completes in one pass, and it is then shrunk to total_out.
std::string Gzip(const std::string& data) {
  z_stream stream{};
  // Window bits of 15 + 16 make zlib write a gzip header and trailer instead of a zlib stream. 9
  // is the strongest compression level and 8 the default memory level.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  // zlib's next_in is declared non-const, hence the const_cast; deflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // Z_STREAM_END means all input was consumed and the trailer written; a buffer too small would
  // leave deflate short of it and fail this check.
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Each url entry tests something different. The first loc is wrapped in newlines and followed by
// image and alternate-language links that must not be collected. The second uses an entity and a
// numeric character reference, and the third a CDATA section. The fourth holds only blanks, so it
// is the one entry counted as dropped.
constexpr const char* kUrlSet = R"(<?xml version="1.0" encoding="UTF-8"?>
<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9"
        xmlns:image="http://www.google.com/schemas/sitemap-image/1.1"
        xmlns:xhtml="http://www.w3.org/1999/xhtml">
  <url><loc>
    http://www.example.com/a.html
  </loc><lastmod>2024-01-01</lastmod>
    <image:image><image:loc>http://www.example.com/a.png</image:loc></image:image>
    <xhtml:link rel="alternate" hreflang="en" href="http://www.example.com/en/a.html"/>
  </url>
  <url><loc>http://www.example.com/b?x=1&amp;y=&#50;</loc></url>
  <url><loc><![CDATA[http://www.example.com/c]]></loc></url>
  <url><loc>   </loc></url>
</urlset>)";

// Each case gives the expected links in document order and the expected number of dropped entries,
// which defaults to zero where a case leaves it out.
TEST(LinkDocumentTest, ReadsEachKindOfDocument) {
  const struct {
    std::string name;
    std::string document;
    DocumentKind kind;
    Links links;
    std::size_t dropped = 0;
  } cases[] = {
      {"sitemap: page locs only, entities decoded, blanks trimmed",
       kUrlSet,
       DocumentKind::UrlSet,
       {"http://www.example.com/a.html", "http://www.example.com/b?x=1&y=2",
        "http://www.example.com/c"},
       1},
      {"sitemap index",
       R"(<sitemapindex xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">
            <sitemap><loc>http://www.example.com/s1.xml</loc></sitemap>
            <sitemap><loc>http://www.example.com/s2.xml.gz</loc></sitemap></sitemapindex>)",
       DocumentKind::SitemapIndex,
       {"http://www.example.com/s1.xml", "http://www.example.com/s2.xml.gz"}},
      {"RSS 2.0: item links, not the channel's or an atom:link",
       R"(<rss version="2.0" xmlns:atom="http://www.w3.org/2005/Atom"><channel>
            <link>http://www.example.com/</link>
            <atom:link href="http://www.example.com/feed" rel="self"/>
            <item><title>一</title><link>http://www.example.com/1</link>
              <atom:link href="http://www.example.com/x" rel="self"/></item>
            <item><link>http://www.example.com/2</link></item></channel></rss>)",
       DocumentKind::Rss,
       {"http://www.example.com/1", "http://www.example.com/2"}},
      {"RSS 1.0",
       R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
                   xmlns="http://purl.org/rss/1.0/"><channel><link>http://e.com/</link></channel>
            <item><link>http://e.com/r1</link></item></rdf:RDF>)",
       DocumentKind::Rss,
       {"http://e.com/r1"}},
      {"Atom: the alternate link of each entry",
       R"(<feed xmlns="http://www.w3.org/2005/Atom"><link href="http://e.com/"/>
            <entry><link rel="edit" href="http://e.com/edit/1"/><link href="http://e.com/1"/>
              <link rel="alternate" href="http://e.com/1-again"/></entry>
            <entry><link rel="alternate" type="text/html" href="http://e.com/2"/></entry></feed>)",
       DocumentKind::Atom,
       {"http://e.com/1", "http://e.com/2"}},
      {"declared GBK encoding comes out as UTF-8",
       "<?xml version=\"1.0\" encoding=\"GBK\"?><urlset><url><loc>http://e.com/\xd6\xd0</loc>"
       "</url></urlset>",
       DocumentKind::UrlSet,
       {"http://e.com/\xe4\xb8\xad"}},
      {"an over-long link is dropped",
       "<urlset><url><loc>http://e.com/" + std::string(5000, 'a') +
           "</loc></url><url><loc>http://e.com/ok</loc></url></urlset>",
       DocumentKind::UrlSet,
       {"http://e.com/ok"},
       1},
  };
  for (const auto& c : cases) {
    // Every case runs plain and compressed with no hint passed to the reader, so compression must
    // be detected from the bytes; read.gzip then records which path was taken.
    for (const bool gzip : {false, true}) {
      const LinkDocument read = ReadLinkDocument(gzip ? Gzip(c.document) : c.document);
      EXPECT_EQ(read.error, "") << c.name;
      EXPECT_EQ(read.kind, c.kind) << c.name;
      EXPECT_EQ(read.links, c.links) << c.name;
      EXPECT_EQ(read.droppedLinks, c.dropped) << c.name;
      EXPECT_EQ(read.gzip, gzip) << c.name;
    }
  }
}

// dates is parallel to links: dates[i] belongs to the entry that gave links[i], or is nullopt when
// that entry has no date the reader accepts.
TEST(LinkDocumentTest, EachLinkCarriesItsEntrysDate) {
  using Dates = std::vector<std::optional<LinkDate>>;
  constexpr LinkDate k2024 = 1704067200;  // 2024-01-01T00:00:00Z
  // LinkDate counts seconds, so k2024 + kHour is the sitemap's 01:00:00+00:00 entry.
  constexpr LinkDate kHour = 3600;
  const struct {
    std::string name;
    std::string document;
    // In the sitemap case, lastmod may precede loc and is trimmed. An unreadable lastmod, one in
    // another namespace, or one 10000 characters long gives nullopt rather than an error.
    Links links;
    // In the RSS case, 08:00 at +0800 maps to k2024 because the zone offset is subtracted, and the
    // channel's own pubDate is never given to an item. In the Atom case, updated wins over
    // published wherever it appears in the entry.
    Dates dates;
  } cases[] = {
      {"sitemap: <lastmod> before or after <loc>, missing, unreadable, or in another namespace",
       R"(<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9" xmlns:x="urn:x">
            <url><loc>http://e.com/1</loc><lastmod>2024-01-01</lastmod></url>
            <url><lastmod> 2024-01-01T01:00:00+00:00 </lastmod><loc>http://e.com/2</loc></url>
            <url><loc>http://e.com/3</loc></url>
            <url><loc>http://e.com/4</loc><lastmod>last week</lastmod></url>
            <url><loc>http://e.com/5</loc><x:lastmod>2024-01-01</x:lastmod></url>
            <url><loc>http://e.com/6</loc><lastmod>)" +
           std::string(10000, '2') + R"(</lastmod></url>
          </urlset>)",
       {"http://e.com/1", "http://e.com/2", "http://e.com/3", "http://e.com/4", "http://e.com/5",
        "http://e.com/6"},
       {k2024, k2024 + kHour, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"RSS: <pubDate> with a zone, dc:date, none; the channel's date is no item's",
       R"(<rss version="2.0" xmlns:dc="http://purl.org/dc/elements/1.1/"><channel>
            <pubDate>Mon, 01 Jan 2024 05:00:00 GMT</pubDate>
            <item><pubDate>Mon, 01 Jan 2024 08:00:00 +0800</pubDate>
              <link>http://e.com/r1</link></item>
            <item><link>http://e.com/r2</link><dc:date>2024-01-01T02:00:00Z</dc:date></item>
            <item><link>http://e.com/r3</link></item></channel></rss>)",
       {"http://e.com/r1", "http://e.com/r2", "http://e.com/r3"},
       {k2024, k2024 + 2 * kHour, std::nullopt}},
      {"Atom: <updated> over <published>, else <published>",
       R"(<feed xmlns="http://www.w3.org/2005/Atom"><updated>2030-01-01T00:00:00Z</updated>
            <entry><published>2023-01-01T00:00:00Z</published><link href="http://e.com/a1"/>
              <updated>2024-01-01T03:00:00Z</updated></entry>
            <entry><link href="http://e.com/a2"/><published>2024-01-01</published></entry>
            <entry><link href="http://e.com/a3"/></entry></feed>)",
       {"http://e.com/a1", "http://e.com/a2", "http://e.com/a3"},
       {k2024 + 3 * kHour, k2024, std::nullopt}},
  };
  for (const auto& c : cases) {
    for (const bool gzip : {false, true}) {
      const LinkDocument read = ReadLinkDocument(gzip ? Gzip(c.document) : c.document);
      EXPECT_EQ(read.error, "") << c.name;
      EXPECT_EQ(read.links, c.links) << c.name;
      EXPECT_EQ(read.dates, c.dates) << c.name;
    }
  }
}

// Each case must fail with an error containing the given text and return no links, even where the
// document also holds a well-formed link, as the two declaration cases do.
TEST(LinkDocumentTest, RefusesBrokenAndHostileDocumentsWithoutLinks) {
  // Each entity expands to many copies of the one before. The expected error shows the document is
  // refused for having a type declaration at all, not for the size of what it would expand to.
  const std::string bomb = R"(<?xml version="1.0"?>
<!DOCTYPE urlset [
 <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
 <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
 <!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
]>
<urlset><url><loc>http://e.com/&e;</loc></url><url><loc>http://e.com/ok</loc></url></urlset>)";
  // A urlset followed by 100 nested x elements puts the nesting above the 64 the message names.
  // The tags are never closed, yet depth must be what gets reported.
  const std::string deep = "<urlset>" + std::string(100 * 3, ' ') + [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "<x>";
    return s;
  }();
  const struct {
    std::string name;
    std::string document;
    std::string error;  // a part of the message
  } cases[] = {
      {"entity expansion", bomb, "document type declarations are refused"},
      {"external entity",
       R"(<?xml version="1.0"?><!DOCTYPE urlset SYSTEM "file:///etc/passwd">
          <urlset><url><loc>http://e.com/ok</loc></url></urlset>)",
       "document type declarations are refused"},
      {"undeclared entity", "<urlset><url><loc>http://e.com/&x;</loc></url></urlset>",
       "malformed XML"},
      {"tags that do not match", "<urlset><url><loc>http://e.com/</url></urlset>", "malformed XML"},
      {"cut off", "<urlset><url><loc>http://e.com/ok</loc></url>", "malformed XML"},
      {"not XML", "<html><body>404</body></html>", "root element <html>"},
      {"plain text", "http://e.com/a\nhttp://e.com/b\n", "malformed XML"},
      {"empty", "", "empty document"},
      {"too deep", deep, "nested deeper than 64"},
      {"broken gzip", Gzip(kUrlSet).substr(0, 40) + "garbage", "gzip"},
      {"gzip cut short", Gzip(kUrlSet).substr(0, 60), "gzip"},
  };
  // These inputs reach the reader unchanged, so the two gzip cases arrive still compressed: a
  // 40-byte prefix followed by junk, and a stream stopped after 60 bytes.
  for (const auto& c : cases) {
    const LinkDocument read = ReadLinkDocument(c.document);
    // Matching a part of the message leaves the reader free to put detail, such as the element
    // name or the limit, around the fixed wording.
    EXPECT_NE(read.error.find(c.error), std::string::npos) << c.name << ": " << read.error;
    EXPECT_TRUE(read.links.empty()) << c.name;
  }
}

TEST(LinkDocumentTest, LimitsBoundSizeAndCount) {
  std::string many = "<urlset>";
  for (int i = 0; i < 20; ++i)
    many += "<url><loc>http://e.com/" + std::to_string(i) + "</loc></url>";
  many += "</urlset>";
  // Exactly maxLinks links is allowed, and one more is an error: with 20 entries, a limit of 20
  // passes and 19 fails with the exact message.
  EXPECT_EQ(ReadLinkDocument(many, {.maxLinks = 20}).links.size(), 20u);
  EXPECT_EQ(ReadLinkDocument(many, {.maxLinks = 19}).error, "more than 19 links");
  // The bound applies to what the gzip data inflates to, not to its compressed size.
  const std::string padded = "<urlset>" + std::string(200000, ' ') + "</urlset>";
  // The 200017 bytes, mostly spaces, compress to under 2000, so a maxBytes of 100000 can only be
  // exceeded by the inflated size, while 300000 leaves room.
  const std::string packed = Gzip(padded);
  ASSERT_LT(packed.size(), 2000u);
  EXPECT_NE(ReadLinkDocument(packed, {.maxBytes = 100000}).error.find("larger than"),
            std::string::npos);
  EXPECT_EQ(ReadLinkDocument(packed, {.maxBytes = 300000}).error, "");
}

}  // namespace
}  // namespace quorvel::cli
