/*
 * Checks ReadPage, which takes a response's raw header text and body and returns PageFacts.
 * PageFacts holds the charset used to decode the body, robots directives from X-Robots-Tag headers
 * and robots meta tags, canonical links from Link headers and the HTML head, and the ETag and
 * Last-Modified values. ForbidsIndexing answers from those facts whether a given crawler may index
 * the page. The cases cover how the charset is chosen, how directives are split and lower-cased,
 * and which responses and document parts count. They also check that cut, garbage, very large or
 * concurrently read pages still give well-formed results.
 */
#include "sources/page_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "text/encoding.h"
#include "text/utf8.h"

namespace quorvel::cli {

// EXPECT_EQ on vectors of RobotsDirectives needs this equality. It lives in the type's namespace
// so argument-dependent lookup finds it.
bool operator==(const RobotsDirectives& a, const RobotsDirectives& b) {
  return a.agent == b.agent && a.values == b.values;
}

// gtest finds PrintTo by argument-dependent lookup when showing a failing value. Each value is
// printed in brackets so empty values and stray blanks stay visible.
void PrintTo(const RobotsDirectives& d, std::ostream* os) {
  *os << "{agent \"" << d.agent << "\":";
  for (const std::string& v : d.values) *os << " [" << v << "]";
  *os << "}";
}

namespace {

using Robots = std::vector<RobotsDirectives>;
using Strings = std::vector<std::string>;

// Headers puts this status line in front of each case's header lines, so every case reads as one
// complete 200 response.
constexpr std::string_view kOk = "HTTP/1.1 200 OK\r\n";

std::string Headers(std::string_view lines) { return std::string(kOk) + std::string(lines); }

// `text` (ASCII and UTF-8) as UTF-16 bytes behind their byte-order mark.
std::string Utf16WithMark(std::string_view utf8, bool bigEndian) {
  // The mark goes first so ReadPage can pick the byte order from it. Each UTF-16 unit is then
  // written high byte first for big-endian and low byte first otherwise.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

// The charset sources are tried in order: byte-order mark, Content-Type header, meta tags in
// document order, and finally GBK when none names a charset ReadPage knows.
TEST(PageFactsTest, ReadsTheBodyInTheCharsetOfTheFirstSourceThatNamesAKnownOne) {
  // 中 in GBK, Big5 and Shift_JIS; 喆, a character GBK has and GB2312 lacks.
  const std::string gbk = "\xD6\xD0";
  const struct {
    std::string name;
    std::string headers;
    std::string body;
    // The name reported after mapping: x-x-big5 becomes big5, gb2312 becomes gbk, iso-8859-1
    // becomes windows-1252, and a meta tag naming utf-16 gives utf-8.
    std::string charset;
    // Malformed UTF-8 is not an error: each bad byte or cut-off sequence becomes U+FFFD. Character
    // references such as &#25991; and &nbsp; are decoded alongside the page's own bytes.
    std::string canonical;
  } cases[] = {
      {"UTF-8 byte-order mark over the header and the meta tag",
       Headers("Content-Type: text/html; charset=gbk\r\n"),
       "\xEF\xBB\xBF<meta charset=gbk><link rel=canonical href=/中>", "utf-8", "/中"},
      {"UTF-16 LE byte-order mark", Headers("Content-Type: text/html; charset=gbk\r\n"),
       Utf16WithMark("<meta charset=gbk><link rel=canonical href=/中>", false), "utf-16le", "/中"},
      {"UTF-16 BE byte-order mark", Headers(""),
       Utf16WithMark("<link rel=canonical href=/中>", true), "utf-16be", "/中"},
      {"header over the meta tag", Headers("content-type: text/html;Charset=\"UTF-8\"\r\n"),
       "<meta charset=gbk><link rel=canonical href=/中>", "utf-8", "/中"},
      {"header naming Big5 by an alias", Headers("Content-Type: text/html; charset=x-x-big5\r\n"),
       "<link rel=canonical href=/\xA4\xA4>", "big5", "/中"},
      {"header's unknown name falls through to the meta tag",
       Headers("Content-Type: text/html; charset=no-such-thing\r\n"),
       "<meta charset=shift_jis><link rel=canonical href=/\x92\x86>", "shift_jis", "/中"},
      {"malformed UTF-8", Headers("Content-Type: text/html; charset=utf-8\r\n"),
       "<link rel=canonical href=/\xFF中\xE4\xB8>", "utf-8", "/\uFFFD中\uFFFD"},
      {"meta charset", Headers("Content-Type: text/html\r\n"),
       "<html><head><meta charset=\"UTF-8\"><link rel=canonical href=/中></head></html>", "utf-8",
       "/中"},
      {"meta http-equiv", Headers(""),
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset='big5'\">"
       "<link rel=canonical href=/\xA4\xA4>",
       "big5", "/中"},
      {"an unknown meta charset falls through to the next one", Headers(""),
       "<meta charset=klingon><meta charset=utf8><link rel=canonical href=/中>", "utf-8", "/中"},
      {"gb2312 is read as GBK", Headers(""),
       "<meta charset=GB2312><link rel=canonical href=/\x86\xB4>", "gbk", "/喆"},
      {"iso-8859-1 is read as windows-1252",
       Headers("Content-Type: text/html; charset=ISO-8859-1\r\n"),
       "<link rel=canonical href=/\x80\xE9>", "windows-1252", "/€é"},
      {"a meta tag naming UTF-16 is read as UTF-8", Headers(""),
       "<meta charset=utf-16><link rel=canonical href=/中>", "utf-8", "/中"},
      {"no charset anywhere: GBK", Headers(""), "<link rel=canonical href=/" + gbk + ">", "gbk",
       "/中"},
      {"only unknown names: GBK", Headers("Content-Type: text/html; charset=foo\r\n"),
       "<meta charset=bar><link rel=canonical href=/" + gbk + ">", "gbk", "/中"},
      {"character references beside the page's own bytes", Headers(""),
       "<link rel=canonical href=\"/" + gbk + "&#25991;&nbsp;&amp;\">", "gbk", "/中文\u00A0&"},
      {"ISO-2022-JP, whose text is ASCII bytes", Headers(""),
       "<meta charset=iso-2022-jp><link rel=canonical href=\"/\x1B$BCf\x1B(B\">", "iso-2022-jp",
       "/中"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // Wine's converter lacks ISO-2022-JP (code page 50220); Windows has it.
    if (c.charset == "iso-2022-jp" && !DecodeToUtf8("a", c.charset)) continue;
#endif
    // Each canonical link holds bytes that only decode to the expected text in the expected
    // charset. Matching htmlCanonicals therefore shows the body was really read in that charset,
    // not merely that the name was reported.
    const PageFacts facts = ReadPage(c.headers, c.body);
    EXPECT_EQ(facts.charset, c.charset);
    EXPECT_EQ(facts.htmlCanonicals, Strings{c.canonical});
  }
}

// A robots meta tag's name is its agent, with robots recorded as the empty agent meaning every
// crawler. Names and values are trimmed and lower-cased, and content is split at commas with empty
// pieces dropped. A tag missing a name, a content or any directive adds nothing. Tags count
// anywhere in the document, in order, but never inside a script.
TEST(PageFactsTest, ReadsRobotsMetaTags) {
  const struct {
    std::string name;
    std::string body;
    Robots robots;
  } cases[] = {
      {"every crawler",
       R"(<meta name="robots" content="noindex, nofollow">)",
       {{"", {"noindex", "nofollow"}}}},
      {"letter case and blanks",
       "<META NAME=\" Robots \" CONTENT=\" NoIndex ,\tNoFollow ,, \">",
       {{"", {"noindex", "nofollow"}}}},
      {"none", "<meta name=robots content=none>", {{"", {"none"}}}},
      {"a crawler by name",
       R"(<meta name="BaiduSpider" content="noindex">)",
       {{"baiduspider", {"noindex"}}}},
      {"values with a colon",
       R"(<meta name=robots content="max-snippet:-1, max-image-preview:large">)",
       {{"", {"max-snippet:-1", "max-image-preview:large"}}}},
      {"in the body too, in order",
       "<title>t</title><meta name=googlebot content=nofollow><p>text</p>"
       "<meta name=robots content=noindex>",
       {{"googlebot", {"nofollow"}}, {"", {"noindex"}}}},
      {"without a name, a content, or any directive",
       "<meta name=robots><meta content=noindex><meta name=robots content=\" , \">"
       "<meta name=\"\" content=noindex>",
       {}},
      {"not a meta tag", "<script>var s = '<meta name=robots content=noindex>';</script>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadPage(Headers(""), c.body).robots, c.robots);
  }
}

// A leading word ending in a colon names a crawler only when it is not itself a directive, so
// unavailable_after: and max-snippet: keep their values. Values are still split at every comma,
// which is why a date containing a comma becomes two. Each header, and each crawler named within
// one, starts a new entry. Folded lines are joined and bare LF line ends accepted.
TEST(PageFactsTest, ReadsXRobotsTagHeaders) {
  const struct {
    std::string name;
    std::string headers;
    Robots robots;
  } cases[] = {
      {"every crawler", "X-Robots-Tag: noindex\r\n", {{"", {"noindex"}}}},
      {"one crawler",
       "x-robots-tag: GoogleBot: NoIndex, nofollow\r\n",
       {{"googlebot", {"noindex", "nofollow"}}}},
      {"a date with colons is no crawler",
       "X-Robots-Tag: unavailable_after: 25 Jun 2010 15:00:00 PST\r\n",
       {{"", {"unavailable_after: 25 jun 2010 15:00:00 pst"}}}},
      {"nor a snippet length",
       "X-Robots-Tag: max-snippet: 20, NOARCHIVE\r\n",
       {{"", {"max-snippet: 20", "noarchive"}}}},
      {"a crawler's dated directive",
       "X-Robots-Tag: googlebot: unavailable_after: 25 Jun 2010 15:00:00 PST\r\n",
       {{"googlebot", {"unavailable_after: 25 jun 2010 15:00:00 pst"}}}},
      {"a date with a comma",
       "X-Robots-Tag: unavailable_after: Friday, 25-Jun-2010 15:00:00 EST\r\n",
       {{"", {"unavailable_after: friday", "25-jun-2010 15:00:00 est"}}}},
      {"several headers",
       "X-Robots-Tag: googlebot: nofollow\r\nX-Robots-Tag: otherbot: noindex, nofollow\r\n"
       "X-Robots-Tag: noarchive\r\n",
       {{"googlebot", {"nofollow"}}, {"otherbot", {"noindex", "nofollow"}}, {"", {"noarchive"}}}},
      {"two crawlers in one header",
       "X-Robots-Tag: nosnippet, googlebot: noindex, bingbot: none\r\n",
       {{"", {"nosnippet"}}, {"googlebot", {"noindex"}}, {"bingbot", {"none"}}}},
      {"a folded line",
       "X-Robots-Tag: noindex,\r\n  nofollow\r\n",
       {{"", {"noindex", "nofollow"}}}},
      {"empty", "X-Robots-Tag:\r\nX-Robots-Tag: , \r\nX-Robots-Tag: googlebot:\r\n", {}},
      {"LF line ends",
       "X-Robots-Tag: noindex\nX-Robots-Tag: none\n",
       {{"", {"noindex"}}, {"", {"none"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadPage(Headers(c.headers), "").robots, c.robots);
  }
}

// The 301's X-Robots-Tag and Link header are ignored because only the final response counts. Its
// header directive comes ahead of the meta tag's in robots.
TEST(PageFactsTest, HeaderDirectivesComeBeforeTheMarkupsAndOnlyTheLastResponseCounts) {
  const std::string headers =
      "HTTP/1.1 301 Moved Permanently\r\nX-Robots-Tag: noindex\r\nLink: </old>; rel=canonical\r\n"
      "\r\nHTTP/1.1 200 OK\r\nX-Robots-Tag: nofollow\r\n\r\n";
  const PageFacts facts = ReadPage(headers, "<meta name=robots content=noarchive>");
  EXPECT_EQ(facts.robots, (Robots{{"", {"nofollow"}}, {"", {"noarchive"}}}));
  EXPECT_TRUE(facts.headerCanonicals.empty());
}

// A link counts when its first rel parameter, matched without regard to case and split at blanks,
// holds the token canonical. Commas and semicolons inside quotes do not split anything. The
// address must be in brackets and non-empty, and blanks inside the brackets are trimmed. Non-UTF-8
// bytes are read as ISO-8859-1.
TEST(PageFactsTest, ReadsCanonicalLinkHeaders) {
  const struct {
    std::string name;
    std::string headers;
    Strings canonicals;
  } cases[] = {
      {"quoted", "Link: <https://a.example/p>; rel=\"canonical\"\r\n", {"https://a.example/p"}},
      {"unquoted, any case",
       "LINK: <https://a.example/p>;REL=Canonical\r\n",
       {"https://a.example/p"}},
      {"one of several links",
       "Link: <https://a.example/s.css>; rel=preload; as=style, <https://a.example/p>; "
       "rel=\"canonical\", <https://a.example/en>; rel=alternate; hreflang=en\r\n",
       {"https://a.example/p"}},
      {"one of several rel values",
       "Link: <https://a.example/p>; rel=\"alternate  CANONICAL\"\r\n",
       {"https://a.example/p"}},
      {"other parameters first, commas and semicolons quoted",
       "Link: <https://a.example/p>; title=\"a, b; rel=x\"; type=text/html; rel=canonical\r\n",
       {"https://a.example/p"}},
      {"several headers, blanks inside the brackets",
       "Link: < https://a.example/1 >; rel=canonical\r\nLink: "
       "<https://a.example/2>;rel=canonical\r\n",
       {"https://a.example/1", "https://a.example/2"}},
      {"not canonical",
       "Link: <https://a.example/a>; rel=alternate\r\nLink: <https://a.example/b>; "
       "rel=\"canonical-x\"\r\nLink: <https://a.example/c>; rev=canonical\r\n",
       {}},
      {"only the first rel counts",
       "Link: <https://a.example/p>; rel=alternate; rel=canonical\r\n",
       {}},
      {"malformed",
       "Link: https://a.example/p; rel=canonical\r\nLink: <https://a.example/q; rel=canonical\r\n"
       "Link: <>; rel=canonical\r\n",
       {}},
      {"bytes that are no UTF-8 read as ISO-8859-1",
       "Link: </caf\xE9>; rel=canonical\r\n",
       {"/café"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadPage(Headers(c.headers), "").headerCanonicals, c.canonicals);
  }
}

// Only link elements the HTML parser places in the head count. A link after a title is still in
// the implied head, but text such as a p element opens the body, and links after it are ignored.
// rel is matched as a list of blank-separated tokens, and a missing or blank href drops the link.
TEST(PageFactsTest, CanonicalLinksCountOnlyInTheHead) {
  const struct {
    std::string name;
    std::string body;
    Strings canonicals;
  } cases[] = {
      {"in the head, trimmed",
       "<html><head><link rel=\"canonical\" href=\" https://a.example/p \n\"></head></html>",
       {"https://a.example/p"}},
      {"in the head libxml2 implies",
       "<title>t</title><LINK REL=\"Alternate Canonical\" HREF=/p>",
       {"/p"}},
      {"several, in order",
       "<head><link rel=canonical href=/1><link rel=canonical href=/2></head>",
       {"/1", "/2"}},
      {"in the body", "<html><head></head><body><link rel=canonical href=/p></body></html>", {}},
      {"after text, which opens the body",
       "<title>t</title><p>x</p><link rel=canonical href=/p>",
       {}},
      {"not canonical, or no address",
       "<head><link rel=canonicals href=/a><link href=/b><link rel=canonical>"
       "<link rel=canonical href=\"  \"></head>",
       {}},
      {"in a script", "<head><script>'<link rel=canonical href=/s>'</script></head>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadPage(Headers(""), c.body).htmlCanonicals, c.canonicals);
  }
}

// Cut at every byte: what the cut leaves whole is read, an element it cuts short counts for
// nothing, and no value is ever cut short.
TEST(PageFactsTest, ACutPageYieldsWhatCameBeforeTheCut) {
  const std::string page =
      "<!DOCTYPE html>\n<html><head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"robots\" content=\"noindex, nofollow\">\n"
      "<link rel=\"canonical\" href=\"https://a.example/页\">\n<title>t</title>\n</head>\n"
      "<body>\n<p>text</p>\n<meta name=\"googlebot\" content=\"noarchive\">\n</body></html>\n";
  // Each end is the offset just past the element's closing bracket. The searched text is 10 bytes
  // for the robots tag and 11 for the googlebot tag. For the canonical it is 5: three UTF-8 bytes
  // for the character plus the quote and the bracket.
  const std::size_t robotsEnd = page.find("nofollow\">") + 10;
  const std::size_t canonicalEnd = page.find("页\">") + 5;
  const std::size_t googlebotEnd = page.find("noarchive\">") + 11;
  // A cut inside an element adds nothing, even one that leaves a whole attribute value. An element
  // counts from the cut that includes its closing bracket onward.
  for (std::size_t cut = 0; cut <= page.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const PageFacts facts = ReadPage(Headers(""), std::string_view(page).substr(0, cut));
    Robots robots;
    if (cut >= robotsEnd) robots.push_back({"", {"noindex", "nofollow"}});
    if (cut >= googlebotEnd) robots.push_back({"googlebot", {"noarchive"}});
    EXPECT_EQ(facts.robots, robots);
    EXPECT_EQ(facts.htmlCanonicals,
              cut >= canonicalEnd ? Strings{"https://a.example/页"} : Strings{});
  }
}

// Validators are kept byte for byte, non-ASCII bytes included, with surrounding blanks trimmed.
// Only the first ETag header is used, and a missing header gives an empty string.
TEST(PageFactsTest, KeepsTheValidatorsAsSent) {
  const struct {
    std::string name;
    std::string headers;
    std::string etag;
    std::string lastModified;
  } cases[] = {
      {"both", "ETag: \"33a64df5\"\r\nLast-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\n",
       "\"33a64df5\"", "Wed, 21 Oct 2015 07:28:00 GMT"},
      {"weak, any case, the first of two", "etag:   W/\"x\xE9\"  \r\nEtag: \"y\"\r\n",
       "W/\"x\xE9\"", ""},
      {"none", "Content-Type: text/html\r\n", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PageFacts facts = ReadPage(Headers(c.headers), "<p>x</p>");
    EXPECT_EQ(facts.etag, c.etag);
    EXPECT_EQ(facts.lastModified, c.lastModified);
  }
}

// With "*", ForbidsIndexing heeds only directives meant for every crawler. A named crawler also
// heeds entries for its own name, matched regardless of case. none forbids like noindex, and other
// directives never forbid. The word noindex in page text or in a description meta tag is ignored.
TEST(PageFactsTest, ForbidsIndexingForEveryCrawlerOrTheOneNamed) {
  const struct {
    std::string name;
    std::string headers;
    std::string body;
    bool anyCrawler;
    bool baiduspider;
    bool googlebot;
  } cases[] = {
      {"meta noindex", "", "<meta name=robots content=NOINDEX,follow>", true, true, true},
      {"meta none", "", "<meta name=robots content=none>", true, true, true},
      {"meta for Googlebot", "", "<meta name=googlebot content=noindex>", false, false, true},
      {"header for Baiduspider", "X-Robots-Tag: BaiduSpider: noindex\r\n", "", false, true, false},
      {"header for every crawler", "X-Robots-Tag: noindex\r\n", "", true, true, true},
      {"other directives", "X-Robots-Tag: nofollow, noarchive, max-snippet: 0\r\n",
       "<meta name=robots content=\"unavailable_after: 1 Jan 2000\">", false, false, false},
      {"another crawler's noindex", "X-Robots-Tag: bingbot: noindex\r\n",
       "<meta name=description content=noindex>", false, false, false},
      {"nothing", "", "<p>noindex</p>", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PageFacts facts = ReadPage(Headers(c.headers), c.body);
    EXPECT_EQ(ForbidsIndexing(facts, "*"), c.anyCrawler);
    EXPECT_EQ(ForbidsIndexing(facts, "Baiduspider"), c.baiduspider);
    EXPECT_EQ(ForbidsIndexing(facts, "Googlebot"), c.googlebot);
  }
}

// Nothing here is compared but well-formedness. For stray NULs, arbitrary bytes, 2 MiB of one
// character, unterminated attributes or comments, 100000 nested divs and broken marks, ReadPage
// must return. Every agent, value and canonical it gives must be valid UTF-8.
TEST(PageFactsTest, ReadsGarbageWithoutFailing) {
  std::string binary(4096, '\0');
  // A fixed formula spreads the byte values, so any failure repeats from run to run.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7919 % 251);
  const std::string cases[] = {
      "",
      std::string("\0\0\0<meta name=robots content=noindex>", 38),
      binary,
      std::string(std::size_t{2} << 20, '<'),
      std::string(std::size_t{2} << 20, '&'),
      std::string("<p a=\"") + std::string(std::size_t{2} << 20, 'x'),
      "<!--" + std::string(std::size_t{2} << 20, '-'),
      [] {
        std::string deep;
        for (int i = 0; i < 100000; ++i) deep += "<div>";
        return deep + "<meta name=robots content=noindex>";
      }(),
      "\xFF\xFE\x00",
      "\xEF\xBB\xBF\xFF\xFE",
  };
  for (const std::string& body : cases) {
    SCOPED_TRACE(body.substr(0, 16));
    const PageFacts facts =
        ReadPage("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n", body);
    for (const RobotsDirectives& r : facts.robots) {
      EXPECT_TRUE(IsUtf8(r.agent));
      for (const std::string& v : r.values) EXPECT_TRUE(IsUtf8(v));
    }
    for (const std::string& c : facts.htmlCanonicals) EXPECT_TRUE(IsUtf8(c));
  }
}

TEST(PageFactsTest, ReadsATwoMebibytePageToItsEnd) {
  std::string page =
      "<html><head><meta charset=gbk><link rel=canonical href=/\xD6\xD0></head><body>";
  // The page grows to within 100 bytes of 2 MiB before the last meta tag is added. A reader that
  // stopped early would miss the noindex at the very end.
  while (page.size() < (std::size_t{2} << 20) - 100) {
    page += "<div class=\"c\"><a href=\"/p\">\xD6\xD0\xCE\xC4 &amp; text</a></div>\n";
  }
  page += "<meta name=robots content=noindex></body></html>";
  const PageFacts facts = ReadPage(Headers(""), page);
  EXPECT_EQ(facts.charset, "gbk");
  EXPECT_EQ(facts.htmlCanonicals, Strings{"/中"});
  EXPECT_EQ(facts.robots, (Robots{{"", {"noindex"}}}));
}

// One parser context per call: threads reading at once read what one alone reads.
TEST(PageFactsTest, ThreadsReadPagesAtOnce) {
  const std::string headers = Headers("X-Robots-Tag: googlebot: noindex\r\n");
  std::string body = "<meta charset=big5><link rel=canonical href=/\xA4\xA4><body>";
  for (int i = 0; i < 2000; ++i) body += "<p>\xA4\xA4 text</p><meta name=robots content=nofollow>";
  const PageFacts alone = ReadPage(headers, body);
  // 2001 entries: one for the googlebot header plus one per repeated robots meta tag.
  ASSERT_EQ(alone.robots.size(), 2001U);
  // The result slots are sized before any thread starts, so each thread writes only its own
  // element and read is never resized while they run.
  std::vector<PageFacts> read(4);
  std::vector<std::thread> threads;
  for (PageFacts& facts : read) {
    threads.emplace_back([&] { facts = ReadPage(headers, body); });
  }
  for (std::thread& t : threads) t.join();
  for (const PageFacts& facts : read) {
    EXPECT_EQ(facts.charset, alone.charset);
    EXPECT_EQ(facts.robots, alone.robots);
    EXPECT_EQ(facts.htmlCanonicals, alone.htmlCanonicals);
  }
}

}  // namespace
}  // namespace quorvel::cli
