// ReadPage over any header block and body: the same result twice; every text UTF-8 but the
// validators, which are the header's bytes; directives and crawler names lower-case, trimmed and
// not empty; canonical addresses trimmed and not empty; a page that keeps every crawler out keeps
// each one out; and a body cut anywhere reads without throwing and with the same properties.
#include <cstdint>
#include <string>

#include "fuzz_texts.h"
#include "sources/page_facts.h"
#include "text/utf8.h"

using namespace quorvel;
using namespace quorvel::cli;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsTrimmedText(const std::string& text) {
  return !text.empty() && IsUtf8(text) && !IsBlank(text.front()) && !IsBlank(text.back());
}

bool IsLowerTrimmedText(const std::string& text) {
  return IsTrimmedText(text) && Utf8AsciiLower(text) == text;
}

bool Same(const PageFacts& a, const PageFacts& b) {
  if (a.robots.size() != b.robots.size()) return false;
  for (std::size_t i = 0; i < a.robots.size(); ++i) {
    if (a.robots[i].agent != b.robots[i].agent || a.robots[i].values != b.robots[i].values) {
      return false;
    }
  }
  return a.charset == b.charset && a.htmlCanonicals == b.htmlCanonicals &&
         a.headerCanonicals == b.headerCanonicals && a.etag == b.etag &&
         a.lastModified == b.lastModified;
}

void CheckShape(const PageFacts& facts) {
  FUZZ_CHECK(IsLowerTrimmedText(facts.charset));
  for (const RobotsDirectives& list : facts.robots) {
    FUZZ_CHECK(list.agent.empty() || IsLowerTrimmedText(list.agent));
    FUZZ_CHECK(!list.values.empty());
    for (const std::string& value : list.values) FUZZ_CHECK(IsLowerTrimmedText(value));
  }
  for (const std::string& canonical : facts.htmlCanonicals) FUZZ_CHECK(IsTrimmedText(canonical));
  for (const std::string& canonical : facts.headerCanonicals) {
    FUZZ_CHECK(IsTrimmedText(canonical));
  }
  // Every crawler's prohibition holds for each crawler in particular.
  if (ForbidsIndexing(facts, "*")) {
    FUZZ_CHECK(ForbidsIndexing(facts, "Baiduspider"));
    FUZZ_CHECK(ForbidsIndexing(facts, "GOOGLEBOT"));
    for (const RobotsDirectives& list : facts.robots) {
      if (!list.agent.empty()) FUZZ_CHECK(ForbidsIndexing(facts, list.agent));
    }
  }
}

PageFacts ReadWithoutThrowing(std::string_view headers, std::string_view body) {
  bool threw = false;
  try {
    return ReadPage(headers, body);
  } catch (...) {
    threw = true;
  }
  FUZZ_CHECK(!threw);
  return {};
}

}  // namespace

// The input: a flag byte that picks where to cut the body, the header block, a zero byte, the
// body (which may hold zero bytes).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzTexts in(data, size, 1, 2);
  const std::string_view headers = in.Text(0);
  const std::string_view body = in.Text(1);

  const PageFacts facts = ReadWithoutThrowing(headers, body);
  CheckShape(facts);
  FUZZ_CHECK(Same(ReadPage(headers, body), facts));

  const std::size_t cut = body.empty() ? 0 : in.Flag(0) * body.size() / 255;
  CheckShape(ReadWithoutThrowing(headers, body.substr(0, cut)));
  return 0;
}
