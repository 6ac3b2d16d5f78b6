/*
 * Builds the header block a request sends and cuts it into single lines for a transport.
 * BuildHeaderBlock puts the caller's lines first, adds each default line whose key they lack,
 * normalises, drops a keep-alive Connection line and appends the cookies last.
 * TransportHeaderLines splits such a block at CR LF, and HasHeaderLine looks a name up in its
 * result.
 */
#include "net/web_request_headers.h"

#include <array>

#include "net/headers.h"
#include "text/text_search.h"

namespace quorvel {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// A default header line: it is added only when `searchKey` is absent from the caller's headers
// (letter case ignored), and a `postOnly` line is added only to POST requests.
struct DefaultLine {
  std::string_view searchKey;
  std::string_view line;
  bool postOnly;
};

constexpr std::array<DefaultLine, 6> kDefaultLines = {{
    {"User-Agent: ",
     "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n",
     false},
    {"Accept: ", "Accept: text/html, application/xhtml+xml, */*\r\n", false},
    {"Accept-Encoding: ", "Accept-Encoding: gbk, GB2312\r\n", false},
    {"Accept-Language: ", "Accept-Language: zh-cn\r\n", false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded\r\n", true},
    {"Cache-Control: ", "Cache-Control: no-cache\r\n", false},
}};

// Total length of every default line, computed at compile time so that the reserve below covers a
// block that gets all six.
constexpr std::size_t kDefaultLinesSize = [] {
  std::size_t size = 0;
  for (const DefaultLine& row : kDefaultLines) size += row.line.size();
  return size;
}();
constexpr std::size_t kCookieLineExtra = 16;  // "\r\nCookie: " and the closing CR LF

// True for empty text too, since find_first_not_of then finds nothing.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

Text BuildHeaderBlock(std::string_view headers, HttpMethod method, std::string_view cookies,
                      bool addDefaultHeaders, bool normalizeHeaders) {
  Text block;
  block.reserve(headers.size() + kLineBreak.size() + kDefaultLinesSize + cookies.size() +
                kCookieLineExtra);
  // The CR LF closes the caller's last line so the first default line starts a line of its own.
  if (!headers.empty()) block.append(headers).append(kLineBreak);
  if (addDefaultHeaders) {
    // No default line holds another one's search key, and no key holds a CR LF, so only the
    // caller's own headers can hold one: they alone are searched, once per key.
    for (const DefaultLine& row : kDefaultLines) {
      if (row.postOnly && method != HttpMethod::Post) continue;
      if (headers.empty() || !ContainsText(headers, row.searchKey, true)) block.append(row.line);
    }
  }
  if (normalizeHeaders) block = NormalizeHeaders(block);
  // Only the exact text "Connection: keep-alive\r\n" is removed; the ContainsText test saves the
  // header lookup when no Connection line exists.
  if (ContainsText(block, "Connection") && HeaderValue(block, "Connection") == "keep-alive") {
    block = ReplaceAll(block, "Connection: keep-alive\r\n", "");
  }
  // The test runs on the finished block, so a Cookie line from the caller wins over `cookies`;
  // cookies given as a whole "Cookie: ..." line are appended as they are, bare pairs get the name
  // added.
  if (!cookies.empty() && !ContainsText(block, "Cookie:", true)) {
    if (ContainsText(cookies, "Cookie:", true)) {
      block.append(kLineBreak).append(cookies).append(kLineBreak);
    } else {
      block.append("\r\nCookie: ").append(cookies).append(kLineBreak);
    }
  }
  return block;
}

std::optional<std::vector<Text>> TransportHeaderLines(std::string_view block) {
  // CR cannot be the trail byte of a double-byte character: a byte search splits where a
  // character-wise one would.
  std::vector<Text> lines;
  lines.reserve(8);  // the default lines and a few of the caller's
  std::size_t begin = 0;
  while (begin < block.size()) {
    std::size_t end = block.find(kLineBreak, begin);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view line = block.substr(begin, end - begin);
    begin = end + kLineBreak.size();
    if (line.empty()) continue;
    // One bad line rejects the whole block: no colon, a colon first, a leading blank (a folded
    // continuation) or a stray CR or LF.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || IsBlank(line.substr(0, 1)) ||
        line.find('\r') != std::string_view::npos || line.find('\n') != std::string_view::npos) {
      return std::nullopt;
    }
    // A value of only blanks becomes the "Name;" form, e.g. "X-Empty:  " turns into "X-Empty;".
    if (IsBlank(line.substr(colon + 1))) {
      lines.emplace_back(line.substr(0, colon)).push_back(';');
    } else {
      lines.emplace_back(line);
    }
  }
  return lines;
}

bool HasHeaderLine(const std::vector<Text>& lines, std::string_view name) {
  for (const Text& line : lines) {
    // The character after the name must be ':' or ';', so looking for "Cookie" does not match a
    // "Cookie2: x" line.
    if (line.size() > name.size() && StartsWithText(line, name, true) &&
        (line[name.size()] == ':' || line[name.size()] == ';')) {
      return true;
    }
  }
  return false;
}

}  // namespace quorvel
