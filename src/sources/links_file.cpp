/*
 * Turns a links file's raw bytes into UTF-8 and splits the text into trimmed, numbered lines.
 * LinksFileText picks the decoding: a byte-order mark first, else valid UTF-8 kept as it is, else
 * CP936. LinksFileLines decodes, then drops blank and "#" lines.
 */
#include "sources/links_file.h"

#include "text/encoding.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16 bytes in the given order as UTF-8. Utf16ToUtf8 would make an unpaired surrogate "?",
// which in an address starts a query: U+FFFD cannot be mistaken for part of one.
std::string Utf16Text(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  // Builds one code unit from each pair of bytes; a last odd byte is left out here and added as
  // U+FFFD below.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  if (bytes.size() % 2 != 0) units += u'\uFFFD';
  // A high surrogate followed by a low one is kept and both are stepped over; any other surrogate,
  // e.g. D800 then 0041, becomes U+FFFD.
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
      units[i] = u'\uFFFD';
    }
  }
  return Utf16ToUtf8(units);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string LinksFileText(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return std::string(bytes.substr(kUtf8Mark.size()));
  if (bytes.starts_with(kUtf16LeMark)) return Utf16Text(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BeMark)) return Utf16Text(bytes.substr(2), true);
  // Comes after the mark checks, so a marked UTF-16 body is never taken as UTF-8.
  if (IsUtf8(bytes)) return std::string(bytes);
  return Cp936ToUtf8(bytes);
}

std::vector<LinksFileLine> LinksFileLines(std::string_view bytes) {
  const std::string text = LinksFileText(bytes);
  std::vector<LinksFileLine> lines;
  std::size_t number = 0;
  for (std::string_view rest = text; !rest.empty();) {
    // Counted before any line is skipped, so a kept line's number is still its place in the file.
    ++number;
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A final "\n" leaves rest empty, so no empty last line is counted.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    lines.push_back({.number = number, .text = std::string(line)});
  }
  return lines;
}

}  // namespace quorvel::cli
