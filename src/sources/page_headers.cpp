#include "sources/page_headers.h"

#include <algorithm>
#include <array>
#include <optional>

#include "text/utf8.h"

namespace quorvel::cli {
namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct Field {
  std::string_view name;
  std::string value;  // trimmed; continuation lines joined with one space
};

// The fields of the block's last response, in order.
std::vector<Field> Fields(std::string_view block) {
  std::vector<Field> fields;
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
      fields.clear();
      continue;
    }
    // An obsolete continuation line belongs to the field above it.
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      if (!fields.empty() && !Trim(line).empty()) {
        std::string& value = fields.back().value;
        if (!value.empty()) value += ' ';
        value += Trim(line);
      }
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    if (std::any_of(name.begin(), name.end(), IsBlank)) continue;
    fields.push_back({name, std::string(Trim(line.substr(colon + 1)))});
  }
  return fields;
}

// Header values are UTF-8 when they can be; HTTP's older rule read their bytes as ISO-8859-1.
std::string HeaderText(std::string_view value) {
  if (IsUtf8(value)) return std::string(value);
  std::string utf8;
  utf8.reserve(value.size() * 2);
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

struct Parameter {
  std::string_view name;
  std::string value;
};

// One "name[=value]" parameter from `text` at `i`, its value a token or a quoted string. Leaves
// `i` at the ";" or "," that ends it, or at the end.
Parameter ReadParameter(std::string_view text, std::size_t& i) {
  const auto stop = [&] { return i == text.size() || text[i] == ';' || text[i] == ','; };
  std::size_t start = i;
  while (!stop() && text[i] != '=') ++i;
  Parameter p{Trim(text.substr(start, i - start)), {}};
  if (i < text.size() && text[i] == '=') {
    ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        p.value += text[i];
      }
    } else {
      start = i;
      while (!stop()) ++i;
      p.value = Trim(text.substr(start, i - start));
    }
  }
  while (!stop()) ++i;
  return p;
}

std::string CharsetParameter(std::string_view contentType) {
  std::size_t i = contentType.find(';');
  while (i != std::string_view::npos && i < contentType.size()) {
    ++i;  // past the ";" or ","
    Parameter p = ReadParameter(contentType, i);
    if (EqualsIgnoringCase(p.name, "charset")) return std::move(p.value);
  }
  return {};
}

// The targets of a Link header's canonical links: `<target>; rel="canonical"`, several links
// separated by commas, parameters in any order and case, only a link's first rel counting.
void AddCanonicalLinks(std::string_view value, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < value.size()) {
    if (IsBlank(value[i]) || value[i] == ',') {
      ++i;
      continue;
    }
    if (value[i] != '<') {  // not a link: skip to the next one
      while (i < value.size() && value[i] != ',') ++i;
      continue;
    }
    const std::size_t close = value.find('>', i + 1);
    if (close == std::string_view::npos) return;
    const std::string_view target = Trim(value.substr(i + 1, close - i - 1));
    i = close + 1;
    std::optional<bool> canonical;
    for (;;) {
      while (i < value.size() && IsBlank(value[i])) ++i;
      if (i == value.size() || value[i] != ';') break;
      ++i;
      const Parameter p = ReadParameter(value, i);
      if (!canonical && EqualsIgnoringCase(p.name, "rel")) {
        canonical = HasWordIgnoringCase(p.value, "canonical");
      }
    }
    while (i < value.size() && value[i] != ',') ++i;
    if (canonical.value_or(false) && !target.empty()) out.push_back(HeaderText(target));
  }
}

// Directive names, some of which carry a value after a colon: a name before a colon that is not
// one of them is a crawler's.
constexpr std::array<std::string_view, 20> kDirectiveNames = {"all",
                                                              "index",
                                                              "follow",
                                                              "noindex",
                                                              "nofollow",
                                                              "none",
                                                              "noarchive",
                                                              "nocache",
                                                              "nosnippet",
                                                              "notranslate",
                                                              "noimageindex",
                                                              "indexifembedded",
                                                              "unavailable_after",
                                                              "max-snippet",
                                                              "max-image-preview",
                                                              "max-video-preview",
                                                              "noodp",
                                                              "noydir",
                                                              "noai",
                                                              "noimageai"};

// A crawler's product token: a letter, then letters, digits, "-" and "_".
bool IsAgentName(std::string_view name) {
  const auto tokenChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  const char first = name.empty() ? '\0' : LowerChar(name.front());
  if (first < 'a' || first > 'z' || !std::all_of(name.begin(), name.end(), tokenChar)) {
    return false;
  }
  const std::string lower = Utf8AsciiLower(name);
  return std::find(kDirectiveNames.begin(), kDirectiveNames.end(), lower) == kDirectiveNames.end();
}

// X-Robots-Tag: "noindex, nofollow" for every crawler, "googlebot: noindex" for one; a later
// "bingbot: ..." item starts that crawler's list. "unavailable_after: 25 Jun 2010 15:00:00 PST"
// and "max-snippet: 20" are directives with values, not crawlers.
void AddRobotsTag(std::string_view value, std::vector<RobotsDirectives>& out) {
  const std::string text = HeaderText(value);
  RobotsDirectives list;  // for every crawler until one is named
  const auto close = [&] {
    if (!list.values.empty()) out.push_back(std::move(list));
    list = {};
  };
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view item = Trim(rest.substr(0, comma));
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    const std::size_t colon = item.find(':');
    if (colon != std::string_view::npos && IsAgentName(Trim(item.substr(0, colon)))) {
      close();
      list.agent = Utf8AsciiLower(Trim(item.substr(0, colon)));
      item = Trim(item.substr(colon + 1));
    }
    if (!item.empty()) list.values.push_back(Utf8AsciiLower(item));
  }
  close();
}

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(),
                    [](char a, char b) { return LowerChar(a) == b; });
}

bool HasWordIgnoringCase(std::string_view words, std::string_view lower) {
  while (!words.empty()) {
    while (!words.empty() && IsBlank(words.front())) words.remove_prefix(1);
    std::size_t end = 0;
    while (end < words.size() && !IsBlank(words[end])) ++end;
    if (end > 0 && EqualsIgnoringCase(words.substr(0, end), lower)) return true;
    words.remove_prefix(end);
  }
  return false;
}

void AddDirectives(std::string agent, std::string_view list, std::vector<RobotsDirectives>& out) {
  RobotsDirectives directives{.agent = std::move(agent), .values = {}};
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view value = Trim(list.substr(0, comma));
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    if (!value.empty()) directives.values.push_back(Utf8AsciiLower(value));
  }
  if (!directives.values.empty()) out.push_back(std::move(directives));
}

std::string ReadHeaderFacts(std::string_view headers, PageFacts& facts) {
  std::string charset;
  bool etag = false;
  bool lastModified = false;
  for (Field& field : Fields(headers)) {
    if (EqualsIgnoringCase(field.name, "x-robots-tag")) {
      AddRobotsTag(field.value, facts.robots);
    } else if (EqualsIgnoringCase(field.name, "link")) {
      AddCanonicalLinks(field.value, facts.headerCanonicals);
    } else if (EqualsIgnoringCase(field.name, "content-type")) {
      charset = CharsetParameter(field.value);  // the last one counts, as in browsers
    } else if (EqualsIgnoringCase(field.name, "etag") && !etag) {
      etag = true;
      facts.etag = std::move(field.value);
    } else if (EqualsIgnoringCase(field.name, "last-modified") && !lastModified) {
      lastModified = true;
      facts.lastModified = std::move(field.value);
    }
  }
  return charset;
}

}  // namespace quorvel::cli
