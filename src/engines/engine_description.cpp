/*
 * Reads an engine's inputs and endpoints. Given takes an option's last command-line value, GivenOr
 * falls back to the environment and notes which source answered, and ReadEndpoint takes an
 * option's value or its default before CheckEngineAddress tests it.
 */
#include "engines/engine_description.h"

#include "net/url.h"

namespace quorvel::cli {

std::optional<std::string> EngineInputs::Given(std::string_view option) const {
  const auto it = given.find(option);
  // An option with an empty list of values counts as not given; otherwise the last value wins.
  if (it == given.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::optional<std::string> EngineInputs::GivenOr(std::string_view option, const char* variable,
                                                 std::string* from) const {
  if (std::optional<std::string> value = Given(option)) {
    if (from != nullptr) *from = std::string(option);
    return value;
  }
  // With no environment function set, nothing comes back; `from` is written only when a value is
  // found and otherwise keeps what the caller put there.
  std::optional<std::string> value = environment ? environment(variable) : std::nullopt;
  if (value && from != nullptr) *from = variable;
  return value;
}

bool ReadEndpoint(const EngineInputs& inputs, std::string_view option, std::string_view fallback,
                  Text& endpoint, std::string& error) {
  // The default is checked just as a given value is.
  endpoint = inputs.Given(option).value_or(std::string(fallback));
  return CheckEngineAddress(endpoint, option, error);
}

bool CheckEngineAddress(std::string_view address, std::string_view from, std::string& error) {
  if (IsWellFormedHttpUrl(address)) return true;
  error =
      Tr("the address of {} is no well-formed http or https address (a scheme, a host, and "
         "a port from 1 to 65535 when one is written)",
         std::string(from));
  return false;
}

}  // namespace quorvel::cli
