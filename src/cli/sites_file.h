#pragma once
// A file of many sites for one quorvel-push run: an INI file (UTF-8, with or without a byte-order
// mark, or GBK; ";" and "#" start a comment line), one [NAME] section per site. Its keys are the
// long options' names without dashes, each line one value (repeated where the option may be);
// "KEY.ENGINE = V" sets KEY for one engine (proxy and max); "KEY-env = VAR" takes the value from
// the environment. Keys before the first section are every site's, before its own.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

struct SiteEntry {
  std::string key;  // lower case, as written: "sitemap", "proxy.google", "bing-key-env"
  std::string value;
  std::size_t line = 0;
};

struct SiteSection {
  std::string name;
  std::vector<SiteEntry> entries;
};

struct SitesFile {
  std::vector<SiteSection> sites;  // in the file's order
  std::vector<SiteEntry> shared;   // before the first section: every site's
  std::string error;               // empty when the file was understood
};

// Reads the file's bytes (UTF-8 or GBK) into UTF-8 sections. A line that is neither a comment, a
// section nor "key = value", an empty or repeated section name, or no section at all is an error
// naming its line.
SitesFile ParseSitesFile(std::string_view bytes);

// What a site's entries hold that the option table decides: whether an option takes a value,
// whether it is a push option a site may set.
struct SiteOptionRules {
  std::function<bool(std::string_view option)> known;       // "--page": a site may set it
  std::function<bool(std::string_view option)> takesValue;  // "--page": yes, "--force": no
  std::function<bool(std::string_view engine)> isEngine;
};

// The options the sites file's shared entries and one section give, as command-line arguments.
// `environment` gives "KEY-env" values. `secrets` gets each key written in the file whose value
// is a secret (an API address with its token, a key, a proxy with a password). Nothing, with
// `error` said, when an entry cannot be used.
std::optional<std::vector<std::string>> SiteArguments(
    const SitesFile& file, const SiteSection& site, const SiteOptionRules& rules,
    const std::function<std::optional<std::string>(const char*)>& environment,
    std::vector<std::string>& secrets, std::string& error);

}  // namespace quorvel::cli
