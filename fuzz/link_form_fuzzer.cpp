// Links from outside: a links file decoded (UTF-8 with or without its mark, UTF-16 with one, else
// GBK) and cut into lines, and each line's normal form. A normal link is ASCII without blanks or
// controls, normalising it again changes nothing, and libcurl's parser reads it as an http(s)
// URI with the same host; the same UTF-8 text gives the same lines with a mark or as UTF-16.
#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fuzz_texts.h"
#include "sources/links_file.h"
#include "text/normal_link.h"
#include "text/utf8.h"

using namespace quorvel;

namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string CurlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

void CheckNormal(std::string_view link) {
  const std::optional<std::string> normal = NormalLink(link);
  if (!normal) return;
  for (const char ch : *normal) {
    const auto c = static_cast<unsigned char>(ch);
    FUZZ_CHECK(c > 0x20 && c < 0x7F);
  }
  FUZZ_CHECK(NormalLink(*normal) == normal);
  const bool https = normal->starts_with("https://");
  FUZZ_CHECK(https || normal->starts_with("http://"));
  const std::string_view rest = std::string_view(*normal).substr(https ? 8 : 7);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  FUZZ_CHECK(authority.find('@') == std::string_view::npos);
  const std::unique_ptr<CURLU, UrlFree> url(curl_url());
  FUZZ_CHECK(url != nullptr);
  FUZZ_CHECK(curl_url_set(url.get(), CURLUPART_URL, normal->c_str(), 0) == CURLUE_OK);
  FUZZ_CHECK(CurlPart(url.get(), CURLUPART_SCHEME) == (https ? "https" : "http"));
  const std::string host = CurlPart(url.get(), CURLUPART_HOST);
  FUZZ_CHECK(!host.empty());
  // A host whose last label starts with a digit is an IPv4 address in any of its spellings
  // ("00", "0x7f.1"), which libcurl writes as four numbers; the normal form keeps it as written.
  const std::string_view name = authority.substr(0, authority.rfind(':'));
  const std::string_view lastLabel = name.substr(name.rfind('.', name.size() - 2) + 1);
  const bool numeric = !lastLabel.empty() && lastLabel.front() >= '0' && lastLabel.front() <= '9';
  if (!numeric && !name.starts_with('[')) FUZZ_CHECK(authority.starts_with(host));
}

std::string Utf16Le(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

bool SameLines(const std::vector<cli::LinksFileLine>& a, const std::vector<cli::LinksFileLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number || a[i].text != b[i].text) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzTexts in(data, size, 0, 1);
  const std::string_view bytes = in.Text(0);
  CheckNormal(bytes);

  const std::vector<cli::LinksFileLine> lines = cli::LinksFileLines(bytes);
  std::size_t last = 0;
  for (const cli::LinksFileLine& line : lines) {
    FUZZ_CHECK(line.number > last);
    last = line.number;
    FUZZ_CHECK(!line.text.empty() && line.text.front() != '#');
    FUZZ_CHECK(line.text.find('\n') == std::string::npos);
    FUZZ_CHECK(line.text.front() != ' ' && line.text.back() != ' ');
    FUZZ_CHECK(line.text.back() != '\r' && line.text.back() != '\t');
    CheckNormal(line.text);
  }
  const std::string text = cli::LinksFileText(bytes);
  if (IsUtf8(bytes) && !bytes.starts_with("\xEF\xBB\xBF") && !bytes.starts_with("\xFF\xFE") &&
      !bytes.starts_with("\xFE\xFF")) {
    FUZZ_CHECK(text == bytes);
    FUZZ_CHECK(SameLines(cli::LinksFileLines("\xEF\xBB\xBF" + std::string(bytes)), lines));
    FUZZ_CHECK(SameLines(cli::LinksFileLines(Utf16Le(bytes)), lines));
  }
  return 0;
}
