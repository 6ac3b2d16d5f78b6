#pragma once
// The dates sitemaps and feeds give their pages: a sitemap's <lastmod> and Atom's
// <updated>/<published> (W3C datetime, RFC 3339, from a bare year to fractions of seconds), an
// RSS <pubDate> (RFC 822 and RFC 1123, with named or numeric zones). A date that cannot be read
// is no date: the page is undated.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::cli {

// Seconds since 1970, UTC. Dates from the year 1 to 9999 are read.
using LinkDate = std::int64_t;

inline constexpr LinkDate kEarliestLinkDate = -62135596800;  // 0001-01-01T00:00:00Z
inline constexpr LinkDate kLatestLinkDate = 253402300799;    // 9999-12-31T23:59:59Z

// Either form, after blanks are trimmed; nothing when the text is no date of either.
std::optional<LinkDate> ParseLinkDate(std::string_view text);
std::optional<LinkDate> ParseW3cDate(std::string_view text);
std::optional<LinkDate> ParseRfc822Date(std::string_view text);

// "2026-12-13T08:30:00Z"; a date outside the range above is clamped into it.
std::string FormatLinkDate(LinkDate date);
// "2026-12-13", the date at UTC + `offsetSeconds`.
std::string FormatDay(LinkDate date, int offsetSeconds = 0);

}  // namespace quorvel::cli
