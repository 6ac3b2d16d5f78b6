// The replies that tell a page's index state: Google's URL Inspection and Bing's GetUrlInfo,
// with the property candidates, Bing's dates and the coverage words. Never a throw; the state is
// one of the engine's own; only the known fields, each once, in their order; an answer either
// tells a state or says why not, and asks for at most one of stop, retry and the day's end; the
// API key never comes back out, even when the reply echoes it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engines/bing/bing_inspection.h"
#include "engines/engine_address.h"
#include "engines/google/coverage_words.h"
#include "engines/google/google_inspection.h"
#include "fuzz_texts.h"
#include "sources/link_date.h"

using namespace quorvel::cli;

namespace {

// The key handed to the Bing reader; it is 32 characters long, so a search for it in the answer
// cannot match by chance, and the Bing branch checks that neither why nor any field holds it even
// when the reply echoes it.
constexpr std::string_view kKey = "0123456789abcdef0123456789ABCDEF";

// `names` in the order given, each at most once.
bool FieldsInOrder(const IndexAnswer& answer, const std::vector<std::string_view>& names) {
  // next only moves forward, so each field must match a later name than the one before it. For
  // fields verdict then coverage, next goes 0 to 1 to 2; for coverage then verdict, coverage
  // leaves next at 2 and verdict is never found, so the result is false. A repeated field fails
  // the same way.
  std::size_t next = 0;
  for (const auto& [name, value] : answer.fields) {
    while (next < names.size() && names[next] != name) ++next;
    // A field with an empty value also fails the order check.
    if (next == names.size() || value.empty()) return false;
    ++next;
  }
  return true;
}

void CommonChecks(const InspectResult& r, int status) {
  const IndexState state = r.answer.state;
  // The state must survive a round trip through its code.
  FUZZ_CHECK(IndexStateOfCode(IndexStateCode(state)) == state);
  FUZZ_CHECK((state == IndexState::Unknown) == !r.answer.why.empty());
  if (state != IndexState::Unknown) FUZZ_CHECK(status >= 200 && status < 300);
  // The three flags count as 0 or 1 each, so a sum of at most 1 allows at most one of them.
  FUZZ_CHECK(int{r.refused} + int{r.mayRetry} + int{r.dayLimitReached} <= 1);
  if (state == IndexState::Unknown) FUZZ_CHECK(r.answer.fields.empty());
  if (r.answer.lastCrawl)
    FUZZ_CHECK(r.answer.Field("last_crawl") == FormatLinkDate(*r.answer.lastCrawl));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Three flag bytes (status, network report, branch) and two texts: a is the reply body or date,
  // b the link or detail.
  const quorvel::fuzz::FuzzTexts in(data, size, 3, 2);
  static const int kStatuses[] = {0, 200, 204, 302, 400, 401, 403, 404, 429, 500, 503};
  const int status = kStatuses[in.Flag(0) % std::size(kStatuses)];
  const std::string_view a = in.Text(0);
  const std::string_view b = in.Text(1);
  ReplyContext context{.host = "api.example"};
  // The high nibble of the second flag picks one of the first ten NetFault values, and its bit 3
  // marks the body as cut.
  context.report.fault = static_cast<quorvel::NetFault>((in.Flag(1) >> 4) % 10);
  context.report.bodyCut = (in.Flag(1) & 8) != 0;
  context.report.detail = std::string(b);

  // The third flag picks the Google reply, the Bing reply, or the helper readers.
  switch (in.Flag(2) % 3) {
    case 0: {
      // The link text also serves as the single property already tried.
      const std::vector<std::string> tried = {std::string(b)};
      const InspectionJudgement j = JudgeInspection(
          status, "712", a, {.clientEmail = "sa@x", .projectId = "p"}, tried, context);
      const InspectResult& r = j.result;
      CommonChecks(r, status);
      FUZZ_CHECK(r.answer.state == IndexState::Unknown || r.answer.state == IndexState::Indexed ||
                 r.answer.state == IndexState::NotIndexed);
      FUZZ_CHECK(FieldsInOrder(r.answer, {"verdict", "coverage", "last_crawl", "page_fetch",
                                          "indexing", "robots_txt", "google_canonical"}));
      if (r.answer.state == IndexState::Indexed) FUZZ_CHECK(r.answer.Field("verdict") == "PASS");
      if (j.notAUser) FUZZ_CHECK(r.refused && status == 403);
      // Running out of the day's quota needs an actual reply that is not 2xx.
      if (r.dayLimitReached) FUZZ_CHECK(status != 0 && (status < 200 || status >= 300));
      // A Google answer never sets pageStatus.
      FUZZ_CHECK(r.answer.pageStatus == 0);
      break;
    }
    case 1: {
      const InspectResult r =
          JudgeBingUrlInfo(status, "712", a, "https://s.example", kKey, context);
      CommonChecks(r, status);
      FUZZ_CHECK(r.answer.state == IndexState::Unknown || r.answer.state == IndexState::Crawled ||
                 r.answer.state == IndexState::NotCrawled);
      FUZZ_CHECK(FieldsInOrder(r.answer, {"last_crawl", "http_status", "discovery_date"}));
      FUZZ_CHECK((r.answer.state == IndexState::Crawled) == r.answer.lastCrawl.has_value());
      if (r.answer.lastCrawl) FUZZ_CHECK(*r.answer.lastCrawl >= 31536000);
      FUZZ_CHECK(r.answer.pageStatus >= 0 && r.answer.pageStatus < 1000);
      FUZZ_CHECK(!r.dayLimitReached);
      FUZZ_CHECK(r.answer.why.find(kKey) == std::string::npos);
      for (const auto& [name, value] : r.answer.fields)
        FUZZ_CHECK(value.find(kKey) == std::string::npos);
      break;
    }
    default: {
      // Any millisecond count that is read must read back the same from the /Date(ms)/ form.
      if (const std::optional<std::int64_t> ms = ParseBingDate(a))
        FUZZ_CHECK(ParseBingDate("/Date(" + std::to_string(*ms) + ")/") == ms);
      const std::vector<std::string> candidates = PropertyCandidates(b, "", a);
      FUZZ_CHECK(candidates.size() <= 3);
      // Candidates exist exactly when the link has a host.
      FUZZ_CHECK(candidates.empty() == LinkHost(b).empty());
      // Putting the candidates into a set and comparing sizes shows that none repeats.
      FUZZ_CHECK(std::set<std::string>(candidates.begin(), candidates.end()).size() ==
                 candidates.size());
      for (const std::string& property : candidates) {
        FUZZ_CHECK(PropertyCovers(property, b));
        // Only the caller's own property, a, may fall outside the Search Console forms.
        if (property != a) FUZZ_CHECK(IsSearchConsoleProperty(property));
      }
      // A parse failure gives a discarded value rather than a throw, and that value fails
      // is_object.
      const nlohmann::json body = nlohmann::json::parse(InspectionBody(b, a), nullptr, false);
      FUZZ_CHECK(body.is_object() && body.size() == 2);
      // English coverage words give the text back unchanged; the Chinese ones are empty only for
      // empty input.
      FUZZ_CHECK(CoverageWords(a, Language::English) == a);
      FUZZ_CHECK(CoverageWords(a, Language::Chinese).empty() == a.empty());
      break;
    }
  }
  return 0;
}
