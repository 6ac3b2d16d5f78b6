// ParseSitesFile and SiteArguments over any bytes: a file is either refused with a reason or
// gives named, distinct sections of trimmed, lower-case keys; every site's arguments pair each
// option with its value, never a run-wide option, and read the same twice.
#include <cstdint>
#include <set>
#include <string>

#include "cli/sites_file.h"
#include "fuzz_texts.h"
#include "text/utf8.h"

using namespace quorvel::cli;

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorvel::fuzz::FuzzTexts in(data, size, 0, 1);
  const SitesFile file = ParseSitesFile(in.Text(0));
  // A file is either refused, with a reason and no sections, or gives at least one section and no
  // reason; so an empty file must still carry an error.
  FUZZ_CHECK(file.error.empty() != file.sites.empty());
  if (!file.error.empty()) return 0;
  std::set<std::string> names;
  for (const SiteSection& site : file.sites) {
    // The set's insert reports false for a name already seen, so two sections sharing a name fail
    // here.
    FUZZ_CHECK(!site.name.empty() && names.insert(site.name).second);
    FUZZ_CHECK(quorvel::IsUtf8(site.name));
    for (const SiteEntry& entry : site.entries) {
      FUZZ_CHECK(!entry.key.empty() && !IsBlank(entry.key.front()) && !IsBlank(entry.key.back()));
      FUZZ_CHECK(entry.key == quorvel::Utf8AsciiLower(entry.key));
      FUZZ_CHECK(entry.value.empty() ||
                 (!IsBlank(entry.value.front()) && !IsBlank(entry.value.back())));
      FUZZ_CHECK(entry.line >= 1);
    }
  }
  // Made-up rules so any spelling can be judged: an option is known at 3 to 19 characters and
  // takes a value at even length; only "baidu" and "google" are engines.
  const SiteOptionRules rules{
      .known = [](std::string_view o) { return o.size() > 2 && o.size() < 20; },
      .takesValue = [](std::string_view o) { return o.size() % 2 == 0; },
      .isEngine = [](std::string_view e) { return e == "baidu" || e == "google"; }};
  // Names of even length are found with value "v" and the rest are missing, so both paths run.
  const auto env = [](const char* name) -> std::optional<std::string> {
    return std::string(name).size() % 2 == 0 ? std::optional<std::string>("v") : std::nullopt;
  };
  for (const SiteSection& site : file.sites) {
    std::vector<std::string> secrets;
    std::string error;
    const auto args = SiteArguments(file, site, rules, env, secrets, error);
    FUZZ_CHECK(args.has_value() == error.empty());
    if (!args) continue;
    for (std::size_t i = 0; i < args->size(); ++i) {
      const std::string& option = (*args)[i];
      FUZZ_CHECK(option.starts_with("--") && rules.known(option));
      FUZZ_CHECK(option != "--db" && option != "--json" && option != "--sites");
      // Skips the value that follows: "--ab" (length 4) takes one, while "--abc" (length 5) stands
      // alone.
      if (rules.takesValue(option)) ++i;
    }
    std::vector<std::string> again;
    std::string againError;
    // A second call with a fresh list and error must give the same arguments and collect the same
    // secrets.
    FUZZ_CHECK(SiteArguments(file, site, rules, env, again, againError) == args);
    FUZZ_CHECK(again == secrets);
  }
  return 0;
}
