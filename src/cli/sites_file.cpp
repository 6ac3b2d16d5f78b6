/*
 * Turns a sites file's bytes into sections, then one section into command-line arguments.
 * ParseSitesFile reads the bytes as UTF-8, or converts them from code page 936. It then walks the
 * trimmed lines: it skips blanks and comments, opens a section at each [NAME], and files each "key
 * = value" under the latest section, or under `shared` before the first one. The first bad line
 * ends parsing with an error naming its line number. SiteArguments then walks the shared entries
 * followed by one section's entries. It resolves "-env" keys, splits "KEY.ENGINE", refuses run
 * keys and unknown options, notes secrets, and turns flags into a bare option or nothing.
 */
#include "cli/sites_file.h"

#include <algorithm>
#include <set>

#include "messages/messages.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

constexpr std::string_view kBlanks = " \t\r\f\v";

// Gives an empty view for an all-blank line, else the span from the first to the last non-blank;
// "\r" is among the blanks, so CRLF lines lose their carriage return.
std::string_view Trim(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

// The file as UTF-8: its own when it is UTF-8, else read as GBK.
std::string AsUtf8(std::string_view bytes) {
  // The byte-order mark is dropped before the UTF-8 test so it never becomes part of the first
  // line's key.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (IsUtf8(bytes)) return std::string(bytes);
  return Cp936ToUtf8(bytes);
}

// Keys whose value is a secret where it is written: the address holds its token, or it is a key.
constexpr std::string_view kSecretKeys[] = {"api",          "baidu-daily-api", "shenma-api",
                                            "indexnow-key", "bing-key",        "header"};

// Values a flag takes in the file.
std::optional<bool> FlagValue(std::string_view value) {
  // Lower-cased first, so "Yes" and "ON" count; any other word gives nothing, which the caller
  // reports as an error.
  const std::string lower = Utf8AsciiLower(value);
  for (const std::string_view yes : {"true", "yes", "on", "1"}) {
    if (lower == yes) return true;
  }
  for (const std::string_view no : {"false", "no", "off", "0"}) {
    if (lower == no) return false;
  }
  return std::nullopt;
}

// A file that cannot be read as a whole gives nothing of it.
SitesFile Refused(std::string error) { return {.error = std::move(error)}; }

// Keys that are the run's, never a site's.
constexpr std::string_view kRunKeys[] = {"sites",   "site",  "json",    "db",
                                         "dry-run", "quota", "deadline"};

}  // namespace

SitesFile ParseSitesFile(std::string_view bytes) {
  SitesFile file;
  const std::string text = AsUtf8(bytes);
  std::set<std::string> names;
  std::size_t number = 0;
  // `<=` lets a last line with no newline be read; a file ending in "\n" gets one more empty line,
  // which is skipped. `number` counts every physical line, comments and blanks too, so errors
  // match the editor's line numbers.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    ++number;
    // Only a line whose first non-blank is ";" or "#" is a comment; a ";" after a value stays part
    // of the value.
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        return Refused(Tr("line {}: a section is written [NAME]", number));
      }
      // Blanks inside the brackets are trimmed: "[ a ]" is named "a". Names are compared as
      // written, so [A] and [a] are two sites.
      std::string name(Trim(line.substr(1, line.size() - 2)));
      if (name.empty() || name.find_first_of("[]") != std::string::npos) {
        return Refused(Tr("line {}: a section is written [NAME]", number));
      }
      if (!names.insert(name).second) {
        return Refused(Tr("line {}: the site [{}] is named twice", number, name));
      }
      file.sites.push_back({.name = std::move(name)});
      continue;
    }
    const std::size_t equals = line.find('=');
    // std::min keeps substr in range when there is no "="; only the first "=" splits, so "header =
    // A=B" has the value "A=B". Keys are lower-cased, values keep their case.
    const std::string key = Utf8AsciiLower(Trim(line.substr(0, std::min(equals, line.size()))));
    if (equals == std::string_view::npos || key.empty()) {
      return Refused(Tr("line {}: not \"key = value\", a [site] or a comment", number));
    }
    SiteEntry entry{
        .key = key, .value = std::string(Trim(line.substr(equals + 1))), .line = number};
    (file.sites.empty() ? file.shared : file.sites.back().entries).push_back(std::move(entry));
  }
  // A file holding only shared entries names no site to run, so it is refused.
  if (file.sites.empty()) return Refused(Tr("no [site] section in it"));
  return file;
}

std::optional<std::vector<std::string>> SiteArguments(
    const SitesFile& file, const SiteSection& site, const SiteOptionRules& rules,
    const std::function<std::optional<std::string>(const char*)>& environment,
    std::vector<std::string>& secrets, std::string& error) {
  std::vector<std::string> args;
  // Shared entries go first, so a site's own entries come after them in the arguments.
  std::vector<const SiteEntry*> entries;
  for (const SiteEntry& entry : file.shared) entries.push_back(&entry);
  for (const SiteEntry& entry : site.entries) entries.push_back(&entry);
  for (const SiteEntry* entry : entries) {
    const auto fail = [&](const std::string& why) {
      error = Tr("line {}: {}", entry->line, why);
      return std::nullopt;
    };
    std::string key = entry->key;
    std::string value = entry->value;
    // "bing-key-env = BK" becomes key "bing-key" with BK's value. A missing `environment`
    // function, an unset variable or an empty one is an error.
    const bool fromEnvironment = key.ends_with("-env");
    if (fromEnvironment) {
      key.resize(key.size() - 4);
      const std::optional<std::string> given =
          environment ? environment(value.c_str()) : std::nullopt;
      if (!given || given->empty()) {
        return fail(Tr("the variable {} (for {}) is not set", value, key));
      }
      value = *given;
    }
    std::string engine;
    // Split at the first dot, after the "-env" suffix is gone: "proxy.google-env" becomes key
    // "proxy", engine "google".
    if (const std::size_t dot = key.find('.'); dot != std::string::npos) {
      engine = key.substr(dot + 1);
      key.resize(dot);
      if (key != "proxy" && key != "max") {
        return fail(Tr("only proxy and max are set per engine, not {}", key));
      }
      if (!rules.isEngine(engine)) return fail(Tr("no engine is called \"{}\"", engine));
    }
    const std::string option = "--" + key;
    // Run keys are refused here even though the option table may know them.
    if (std::find(std::begin(kRunKeys), std::end(kRunKeys), key) != std::end(kRunKeys)) {
      return fail(Tr("{} is the run's, not a site's: give it on the command line", key));
    }
    if (!rules.known(option)) return fail(Tr("no option is called {}", option));
    // Values taken from the environment are never listed. The key is noted as written, e.g.
    // "proxy.google", and a proxy only when its value holds "@".
    if (!fromEnvironment &&
        (std::find(std::begin(kSecretKeys), std::end(kSecretKeys), key) != std::end(kSecretKeys) ||
         (key == "proxy" && value.find('@') != std::string::npos))) {
      secrets.push_back(entry->key);
    }
    if (!rules.takesValue(option)) {
      const std::optional<bool> on = FlagValue(value);
      if (!on) return fail(Tr("{} is true or false, not \"{}\"", key, value));
      // true gives the bare option; false gives nothing at all.
      if (*on) args.push_back(option);
      continue;
    }
    args.push_back(option);
    // "max.bing = 50" becomes "--max" followed by "bing=50".
    args.push_back(engine.empty() ? value : engine.append("=").append(value));
  }
  return args;
}

}  // namespace quorvel::cli
