// NormalizeHeaders and HeaderValue: a normalised block is stable, has only header lines and no
// CR LF at its end, and differs from the input only in the capitalised bytes of the names.
// BuildHeaderBlock: the caller's headers come first, as they were, and a default line follows
// exactly when its name is nowhere in them (letter case ignored, on a character boundary).
#include <cstdint>
#include <vector>

#include "fuzz_texts.h"
#include "net/headers.h"
#include "net/web_request_headers.h"
#include "text/text_search.h"

using namespace quorvel;

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A header name for HeaderValue, then the block.
  const fuzz::FuzzTexts in(data, size, 0, 2);
  const std::string_view name = in.Text(0);
  const std::string_view block = in.Text(1);

  const Text out = NormalizeHeaders(block);
  FUZZ_CHECK(NormalizeHeaders(out) == out);
  FUZZ_CHECK(!out.ends_with("\r\n"));
  FUZZ_CHECK(out.size() <= block.size());

  std::vector<Text> kept;
  for (Text& line : SplitText(block, "\r\n")) {
    if (line.find(':') != Text::npos) kept.push_back(std::move(line));
  }
  const std::vector<Text> lines = SplitText(out, "\r\n");
  FUZZ_CHECK(lines.size() == kept.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Text& line = lines[i];
    const Text& original = kept[i];
    FUZZ_CHECK(line.size() == original.size());
    const std::size_t colon = original.find(':');
    FUZZ_CHECK(line.find(':') == colon);
    FUZZ_CHECK(line.compare(colon, Text::npos, original, colon) == 0);  // the tail as it was
    for (std::size_t j = 0; j < colon; ++j) {
      const bool partStart = j == 0 || original[j - 1] == '-';
      FUZZ_CHECK(line[j] == (partStart ? UpperAscii(original[j]) : original[j]));
    }
  }

  if (!ContainsText(block, "Connection")) {
    const Text built = BuildHeaderBlock(block, HttpMethod::Post, "", true, false);
    const std::string_view head = block.empty() ? std::string_view() : block;
    FUZZ_CHECK(std::string_view(built).substr(0, head.size()) == head);
    std::string_view rest = std::string_view(built).substr(head.size());
    if (!block.empty()) {
      FUZZ_CHECK(rest.starts_with("\r\n"));
      rest.remove_prefix(2);
    }
    for (const auto& [key, line] :
         {std::pair<std::string_view, std::string_view>{"User-Agent: ", "User-Agent: "},
          {"Accept: ", "Accept: text/html"},
          {"Accept-Encoding: ", "Accept-Encoding: "},
          {"Accept-Language: ", "Accept-Language: "},
          {"Content-Type:", "Content-Type: application/x-www-form"},
          {"Cache-Control: ", "Cache-Control: "}}) {
      FUZZ_CHECK(ContainsText(block, key, true) != (rest.find(line) != std::string_view::npos));
    }
  }

  const Text value = HeaderValue(block, name);
  FUZZ_CHECK(block.find(value) != std::string_view::npos);
  FUZZ_CHECK(value.find("\r\n") == Text::npos);
  return 0;
}
