/*
 * Gives an indexing report's coverage state in the table's translation when the language is not
 * English. CoverageWords puts the given text and each English entry of kCoverage through
 * Normalised, so differences of quotes, dashes, case and spacing still match, and returns the
 * paired text. A state found nowhere, and any text asked for in English, comes back exactly as
 * given.
 */
#include "engines/google/coverage_words.h"

#include <array>
#include <utility>

namespace quorvel::cli {
namespace {

// Google's texts as the page indexing report and URL Inspection give them, older names included.
constexpr std::array<std::pair<std::string_view, std::string_view>, 35> kCoverage = {{
    {"Submitted and indexed", "已提交并编入索引"},
    {"Indexed, not submitted in sitemap", "已编入索引，但未在站点地图中提交"},
    {"Indexed, though blocked by robots.txt", "已编入索引，尽管遭到 robots.txt 屏蔽"},
    {"Page indexed without content", "网页已编入索引，但没有内容"},
    {"Indexed; consider marking as canonical", "已编入索引；请考虑将其标记为规范网页"},
    {"Crawled - currently not indexed", "已抓取 - 尚未编入索引"},
    {"Discovered - currently not indexed", "已发现 - 尚未编入索引"},
    {"URL is unknown to Google", "Google 尚不知道此网址"},
    {"Page with redirect", "网页会自动重定向"},
    {"Excluded by 'noindex' tag", "已被“noindex”标记排除"},
    {"URL marked 'noindex'", "网址已被标记为“noindex”"},
    {"Blocked by robots.txt", "已被 robots.txt 屏蔽"},
    {"URL blocked by robots.txt", "网址已被 robots.txt 屏蔽"},
    {"Blocked by page removal tool", "已被网页移除工具屏蔽"},
    {"Not found (404)", "未找到 (404)"},
    {"Soft 404", "软 404"},
    {"Server error (5xx)", "服务器错误 (5xx)"},
    {"Redirect error", "重定向错误"},
    {"Blocked due to unauthorized request (401)", "因未经授权的请求 (401) 而被屏蔽"},
    {"Blocked due to access forbidden (403)", "因禁止访问 (403) 而被屏蔽"},
    {"Blocked due to other 4xx issue", "因其他 4xx 问题而被屏蔽"},
    {"Duplicate without user-selected canonical", "重复网页，用户未选定规范网页"},
    {"Duplicate, Google chose different canonical than user",
     "重复网页，Google 选择的规范网页与用户指定的不同"},
    {"Duplicate, submitted URL not selected as canonical", "重复网页，提交的网址未被选为规范网页"},
    {"Alternate page with proper canonical tag", "备用网页（有适当的规范标记）"},
    {"Crawl anomaly", "抓取异常"},
    {"Submitted URL blocked by robots.txt", "提交的网址已被 robots.txt 屏蔽"},
    {"Submitted URL marked 'noindex'", "提交的网址已被标记为“noindex”"},
    {"Submitted URL seems to be a Soft 404", "提交的网址似乎是软 404"},
    {"Submitted URL returns unauthorized request (401)", "提交的网址返回了未经授权的请求 (401)"},
    {"Submitted URL not found (404)", "找不到提交的网址 (404)"},
    {"Submitted URL has crawl issue", "提交的网址存在抓取问题"},
    {"Submitted URL not selected as canonical", "提交的网址未被选为规范网址"},
    {"Submitted URL blocked due to other 4xx issue", "提交的网址因其他 4xx 问题而被屏蔽"},
    {"Submitted URL returned 403", "提交的网址返回了 403"},
}};

// Google writes the same state with straight or curly quotes, a hyphen or a dash, in varying
// case: all become one form.
std::string Normalised(std::string_view text) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::string_view rest = text.substr(i);
    char c = text[i];
    // U+2018, U+2019, U+201C, U+201D (E2 80 98/99/9C/9D) and U+2013, U+2014 (E2 80 93/94).
    if (rest.size() >= 3 && byte == 0xE2 && static_cast<unsigned char>(rest[1]) == 0x80) {
      const auto third = static_cast<unsigned char>(rest[2]);
      if (third == 0x98 || third == 0x99 || third == 0x9C || third == 0x9D) {
        c = '\'';
        // Together with the loop's ++i, this skips the whole three-byte sequence.
        i += 2;
      } else if (third == 0x93 || third == 0x94) {
        c = '-';
        i += 2;
      }
    } else if (c == '"') {
      c = '\'';
    }
    // A run of spaces and tabs becomes one space. Leading ones are dropped, since blank stays
    // false while out is empty, and trailing ones too, since the space is written only before a
    // later character: "  Soft\t 404 " gives "soft 404".
    if (c == ' ' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    // Only ASCII letters are lowered; the bytes of other UTF-8 characters pass through unchanged.
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

}  // namespace

std::string CoverageWords(std::string_view coverage, Language language) {
  if (language == Language::English) return std::string(coverage);
  // The key is normalised once, but each English entry is normalised again on every call.
  const std::string key = Normalised(coverage);
  for (const auto& [english, chinese] : kCoverage) {
    if (Normalised(english) == key) return std::string(chinese);
  }
  // An unknown state is returned as given, not in its normalised form.
  return std::string(coverage);
}

}  // namespace quorvel::cli
