// UrlHost, UrlPort and UrlPath: a lower-case host without "/", a path starting with "/", and
// scheme + host + path giving the URL back. The checks of proxies and engine addresses agree
// with each other, and an address as shown keeps no query or fragment, in a text of libcurl's
// words too.
#include <cstdint>

#include "fuzz_texts.h"
#include "net/url.h"
#include "text/text_search.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzTexts in(data, size, 0, 1);
  const std::string_view url = in.Text(0);

  const Text host = UrlHost(url);
  const Text hostAndPort = UrlHost(url, true);
  FUZZ_CHECK(AsciiLower(host) == host && AsciiLower(hostAndPort) == hostAndPort);
  FUZZ_CHECK(hostAndPort.find('/') == Text::npos);
  FUZZ_CHECK(host.find(':') == Text::npos);
  FUZZ_CHECK(host == hostAndPort.substr(0, hostAndPort.find(':')));

  const int port = UrlPort(url);
  FUZZ_CHECK(port >= 0);
  if (hostAndPort.find(':') == Text::npos) FUZZ_CHECK(port == 80 || port == 443);

  const Text path = UrlPath(url);
  FUZZ_CHECK(path.starts_with('/'));

  const Text lower = AsciiLower(url);
  const std::size_t hostStart = lower.starts_with("https://")  ? 8
                                : lower.starts_with("http://") ? 7
                                                               : 0;
  const bool hasPath = url.find('/', hostStart) != std::string_view::npos;
  FUZZ_CHECK(hasPath || path == "/");
  FUZZ_CHECK(lower == lower.substr(0, hostStart) + hostAndPort + (hasPath ? AsciiLower(path) : ""));

  // What libcurl takes from --proxy it takes from the environment; an engine's address is http.
  if (IsProxyUrl(url)) FUZZ_CHECK(IsEnvironmentProxy(url));
  if (IsWellFormedHttpUrl(url)) FUZZ_CHECK(IsHttpUrl(url));

  for (const Text& shown : {ShownAddress(url), ShownProxy(url)}) {
    FUZZ_CHECK(shown.find_first_of("?#") == Text::npos);
  }
  FUZZ_CHECK(ShownProxy(ShownProxy(url)) == ShownProxy(url));
  // Every address left in the words ends before a query or fragment.
  const std::string words = WithoutSecrets(url);
  FUZZ_CHECK(WithoutSecrets(words) == words);
  for (std::size_t mark = words.find("://"); mark != std::string::npos;
       mark = words.find("://", mark + 3)) {
    std::size_t end = mark + 3;
    while (end < words.size() && static_cast<unsigned char>(words[end]) > ' ' &&
           std::string_view("'\"<>`").find(words[end]) == std::string_view::npos) {
      FUZZ_CHECK(words[end] != '?' && words[end] != '#');
      ++end;
    }
  }
  return 0;
}
