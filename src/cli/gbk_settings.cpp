/*
 * Finds the first setting the run will convert to GBK that holds a character GBK lacks.
 * Single-valued flags come first, with the variables that no flag replaces. Then come every value
 * of the repeatable --api, --baidu-daily-api and --header options, and last the info.ini values
 * that no flag or variable replaces. Lost tests one value and words the message, and the first hit
 * ends the search.
 */
#include "cli/gbk_settings.h"

#include <string_view>

#include "messages/messages.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

// The character of `value` GBK lacks, in words naming `where`; nothing when there is none. Bytes
// that are no UTF-8 go as they are (Cp936FromArgument), so they lose nothing.
std::optional<std::string> Lost(std::string_view where, std::string_view value) {
  // A value that is not valid UTF-8 is skipped.
  if (!IsUtf8(value)) return std::nullopt;
  const std::optional<char32_t> lacking = FirstCharacterCp936Lacks(value);
  if (!lacking) return std::nullopt;
  return Tr(
      "{} holds {}, a character GBK lacks: it would turn into \"?\" and change what the "
      "setting means; write it without that character",
      std::string(where), CodePointName(*lacking));
}

}  // namespace

std::optional<std::string> SettingGbkCannotHold(const CliOptions& options,
                                                const std::optional<Settings>& iniUtf8,
                                                const EngineEnvironment& environment) {
  // Gives the values given for an engine option, or null when the option was not given at all.
  const auto given = [&options](const char* name) -> const std::vector<std::string>* {
    const auto it = options.engineOptions.find(name);
    return it == options.engineOptions.end() ? nullptr : &it->second;
  };
  // An empty environment function counts as every variable being unset.
  const auto variable = [&environment](const char* name) {
    return environment ? environment(name) : std::nullopt;
  };
  // A variable is weighed only when its flag is absent, because the flag replaces it.
  const struct {
    const char* where;
    std::optional<std::string> value;
  } flags[] = {{"--page", options.page},
               {"--rule", options.rule},
               {"--domain", options.domain},
               {"QUORVEL_API", given("--api") ? std::nullopt : variable("QUORVEL_API")},
               {"QUORVEL_BAIDU_DAILY_API",
                given("--baidu-daily-api") ? std::nullopt : variable("QUORVEL_BAIDU_DAILY_API")}};
  for (const auto& flag : flags) {
    if (!flag.value) continue;
    if (std::optional<std::string> lost = Lost(flag.where, *flag.value)) return lost;
  }
  // Each repeated value is checked. The message names the option but not which occurrence of it.
  for (const char* option : {"--api", "--baidu-daily-api", "--header"}) {
    if (const std::vector<std::string>* values = given(option)) {
      for (const std::string& value : *values) {
        if (std::optional<std::string> lost = Lost(option, value)) return lost;
      }
    }
  }
  if (!iniUtf8) return std::nullopt;
  // --api from either the flag or the variable replaces the file's webmasterApi, so the file's
  // value is then not weighed.
  const bool apiElsewhere = given("--api") != nullptr || variable("QUORVEL_API").has_value();
  for (const SettingKey& row : kSettingKeys) {
    // The weekly and daily Xiongzhang addresses are the window's alone.
    const bool used = (row.field == &Settings::collectUrl && !options.page) ||
                      (row.field == &Settings::collectRule && !options.rule) ||
                      (row.field == &Settings::mainDomain && !options.domain) ||
                      (row.field == &Settings::webmasterApi && !apiElsewhere);
    // Only these four fields can be weighed, and each only when nothing replaces it. For example,
    // collectUrl is skipped once --page is given.
    if (!used) continue;
    const std::string where = "info.ini " + std::string(row.key);
    // The row's pointer to member reads that field from the decoded file values.
    if (std::optional<std::string> lost = Lost(where, (*iniUtf8).*row.field)) return lost;
  }
  return std::nullopt;
}

}  // namespace quorvel::cli
