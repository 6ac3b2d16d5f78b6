// The dates of sitemaps and feeds over any text: a date read is within the years 1 to 9999 and
// reads back from its own formatting; blanks around it change nothing; a date built from the
// input's first bytes reads the same in the W3C and the RFC 822 form; and the date a sitemap, an
// RSS item or an Atom entry gives its link is the one the text alone gives.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_texts.h"
#include "sources/link_date.h"
#include "sources/link_document.h"

using namespace quorvel::cli;

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void CheckBuiltDate(const quorvel::fuzz::FuzzTexts& in) {
  const int year = 1 + (in.Flag(0) << 8 | in.Flag(1)) % 9999;
  const int month = in.Flag(2) % 13;  // 0 is no month
  const int day = in.Flag(3) % 33;
  const int hour = in.Flag(4) % 25;
  const int minute = in.Flag(5) % 61;
  const int second = in.Flag(6) % 62;
  const int offset = in.Flag(7) % 49 - 24;  // hours, some out of range
  char w3c[64];
  char rfc[64];
  (void)std::snprintf(w3c, sizeof w3c, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:00", year, month, day,
                      hour, minute, second, offset < 0 ? '-' : '+', offset < 0 ? -offset : offset);
  (void)std::snprintf(rfc, sizeof rfc, "Mon, %02d %s %04d %02d:%02d:%02d %c%02d00", day,
                      kMonths[(month + 11) % 12], year, hour, minute, second,
                      offset < 0 ? '-' : '+', offset < 0 ? -offset : offset);
  const std::optional<LinkDate> fromW3c = ParseW3cDate(w3c);
  const std::optional<LinkDate> fromRfc = ParseRfc822Date(rfc);
  FUZZ_CHECK(month == 0 ? !fromW3c : fromW3c == fromRfc);
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// Printable ASCII and blanks: the XML parser hands such text on as it is.
bool PlainText(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != ' ' && c != '\t' && c != '\n') || u >= 0x7F) return false;
  }
  return true;
}

void CheckInDocument(std::string_view text, std::uint8_t kind) {
  const std::string date = Escaped(text);
  std::string document;
  switch (kind % 3) {
    case 0:
      document =
          "<urlset><url><loc>http://e.com/</loc><lastmod>" + date + "</lastmod></url></urlset>";
      break;
    case 1:
      document = "<rss><channel><item><pubDate>" + date +
                 "</pubDate><link>http://e.com/</link></item></channel></rss>";
      break;
    default:
      document =
          "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><link href=\"http://e.com/\"/>"
          "<published>" +
          date + "</published></entry></feed>";
      break;
  }
  const LinkDocument read = ReadLinkDocument(document);
  FUZZ_CHECK(read.dates.size() == read.links.size());
  if (!read.error.empty()) return;
  FUZZ_CHECK(read.links.size() == 1);
  FUZZ_CHECK(read.dates[0] == ParseLinkDate(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorvel::fuzz::FuzzTexts in(data, size, 9, 1);
  const std::string_view text = in.Text(0);

  const std::optional<LinkDate> date = ParseLinkDate(text);
  if (date) {
    FUZZ_CHECK(*date >= kEarliestLinkDate && *date <= kLatestLinkDate);
    FUZZ_CHECK(ParseW3cDate(FormatLinkDate(*date)) == date);
    FUZZ_CHECK(FormatDay(*date) == FormatLinkDate(*date).substr(0, 10));
  }
  FUZZ_CHECK(ParseLinkDate(" \t" + std::string(text) + "\n ") == date);

  CheckBuiltDate(in);
  if (PlainText(text) && text.size() <= 200) CheckInDocument(text, in.Flag(8));
  return 0;
}
