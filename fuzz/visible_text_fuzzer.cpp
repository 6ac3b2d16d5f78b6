// Visible over any bytes: what it gives is UTF-8 with no control character (C0, DEL, C1) left,
// it changes nothing that had none and no bad byte, and showing it again changes nothing.
// HtmlText over any bytes: no character that could open markup or end an attribute is left, every
// "&" starts one of its references, and reading the references back gives what Visible gives.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "cli/visible_text.h"
#include "fuzz_texts.h"
#include "text/utf8.h"

using namespace quorvel::cli;

namespace {

bool HasControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

// The text a browser reads from HtmlText's references, or "" when one is not HtmlText's.
std::string Unescaped(std::string_view html) {
  static constexpr std::pair<std::string_view, char> kReferences[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '&') {
      out += html[i++];
      continue;
    }
    bool known = false;
    for (const auto& [reference, c] : kReferences) {
      if (html.substr(i).starts_with(reference)) {
        out += c;
        i += reference.size();
        known = true;
        break;
      }
    }
    if (!known) return {};
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shown = Visible(text);
  FUZZ_CHECK(quorvel::IsUtf8(shown));
  FUZZ_CHECK(!HasControl(shown));
  if (quorvel::IsUtf8(text) && !HasControl(text)) FUZZ_CHECK(shown == text);
  FUZZ_CHECK(Visible(shown) == shown);
  FUZZ_CHECK(shown.size() >= text.size());
  const std::string html = HtmlText(text);
  FUZZ_CHECK(html.find_first_of("<>\"'") == std::string::npos);
  FUZZ_CHECK(Unescaped(html) == shown);
  return 0;
}
